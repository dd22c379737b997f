/*
 * Lays out a circle for each offered position, draws them in a frame and lets a press choose one.
 * The table of anchors links the steps: setPositions adds keys, resizeEvent computes their
 * centres, and painting and hit testing read them. The layout must therefore run after each change
 * of size or of keys. Only a press emits positionChanged, so a listener can pass the value back
 * through setCurrentPosition without a loop.
 */
#include "widgets/WPosition.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

WPosition::WPosition(QWidget* parent) : QWidget(parent)
{
    // Registering the type lets queued connections carry it as a signal argument.
    qRegisterMetaType<WPosition::Position>("WPosition::Position");
}

WPosition::~WPosition() = default;

void WPosition::setPositions(const QVector<WPosition::Position>& positions)
{
    for (Position p : positions)
        if (!anchorTable.contains(p))
            anchorTable.insert(p, QPointF(0, 0));
    // The handler never reads its argument, so null is fine; the call gives new keys their real
    // centres at the present size.
    resizeEvent(nullptr);
}

void WPosition::setCurrentPosition(WPosition::Position position)
{
    current = position;
    update();
}

void WPosition::resizeEvent(QResizeEvent*)
{
    // One less than the widget each way, because drawRect's outline extends one pixel past the
    // rectangle's size.
    frameRect = QRect(0, 0, width() - 1, height() - 1);
    const int fw = width() - 1;
    const int fh = height() - 1;
    const int right = width() - 2;
    const int bottom = height() - 2;
    // The diameter is two fifths of the shorter side. At 101 x 101 it is 40, so the radius is 20
    // and the centres lie at 22, 50.5 and 79 on both axes; neighbouring circles then overlap.
    d = float(double(2 * std::min(fw, fh)) / 5.0);
    const float r = d * 0.5f;
    const double xl = r + 2, xr = right - r, xm = right * 0.5 + 1.0;
    const double yt = r + 2, yb = bottom - r, ym = bottom * 0.5 + 1.0;
    for (auto it = anchorTable.begin(); it != anchorTable.end(); ++it)
    {
        switch (it.key())
        {
        case RightTop: it.value() = QPointF(xr, yt); break;
        case Top: it.value() = QPointF(xm, yt); break;
        case LeftTop: it.value() = QPointF(xl, yt); break;
        case RightBottom: it.value() = QPointF(xr, yb); break;
        case Bottom: it.value() = QPointF(xm, yb); break;
        case LeftBottom: it.value() = QPointF(xl, yb); break;
        case Right: it.value() = QPointF(xr, ym); break;
        case Center: it.value() = QPointF(xm, ym); break;
        case Left: it.value() = QPointF(xl, ym); break;
        default: break;
        }
    }
}

void WPosition::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled())
    {
        painter.setPen(Qt::gray);
        painter.drawRect(frameRect);
        return;
    }
    painter.drawRect(frameRect);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Radius and diameter are cut to whole pixels: a d of 40.4 gives 20 and 40.
    const int ir = int(d * 0.5);
    const int id = int(d);
    auto circle = [&](const QPointF& c) {
        return QRect(int(c.x() - ir), int(c.y() - ir), id, id);
    };
    painter.setPen(Qt::gray);
    painter.setBrush(Qt::NoBrush);
    for (auto it = anchorTable.cbegin(); it != anchorTable.cend(); ++it)
        painter.drawEllipse(circle(it.value()));
    // The chosen circle is drawn after the grey ones so that overlapping neighbours do not cover
    // it.
    painter.setPen(QColor(115, 185, 40, 255));
    painter.setBrush(QBrush(QColor(120, 225, 70, 255)));
    // A value that is not offered (a hand-edited project) shows no choice and
    // is not added to the table; the model keeps it until a click.
    const auto found = anchorTable.constFind(current);
    if (current != NoPosition && found != anchorTable.cend())
        painter.drawEllipse(circle(found.value()));
}

void WPosition::mousePressEvent(QMouseEvent* event)
{
    const int limit = std::max(frameRect.width(), frameRect.height());
    // Distances are compared squared, which saves the root. The start value is the longer frame
    // side squared; an anchor at or beyond it is not chosen, and an empty table leaves NoPosition.
    float best = float(limit) * float(limit);
    Position chosen = NoPosition;
    const int cx = event->pos().x();
    const int cy = event->pos().y();
    for (auto it = anchorTable.cbegin(); it != anchorTable.cend(); ++it)
    {
        const double dx = cx - it.value().x();
        const double dy = cy - it.value().y();
        const float d2 = float(dx * dx + dy * dy);
        // The strict comparison lets the first key win a tie, and QMap iterates in ascending key
        // order.
        if (d2 < best)
        {
            best = d2;
            chosen = it.key();
        }
    }
    if (chosen == NoPosition || chosen == current)
        return;
    // Stored before the signal, so listeners calling currentPosition() get the new choice.
    current = chosen;
    update();
    emit positionChanged(chosen);
}
