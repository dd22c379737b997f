/*
 * Shows two colours over a chequer and moves them by mouse, drag and drop. A press in the lower
 * half copies B back to A, and a longer move with the button down starts a drag of A. Incoming
 * drags go through one check on entry and again on the drop. The setters signal only real changes,
 * after storing and repainting, so listeners read the new state.
 */
#include "WColorShow.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Only a valid colour counts; anything else the mime data holds is refused.
QColor droppedColor(const QMimeData* data)
{
    if (!data || !data->hasColor())
        return QColor();
    const QVariant v = data->colorData();
    // This tests only the type held, so the result may still be an invalid colour; callers check
    // isValid().
    if (!v.canConvert<QColor>())
        return QColor();
    return qvariant_cast<QColor>(v);
}

}  // namespace

WColorShow::WColorShow(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAcceptDrops(true);
    QImage squares(24, 24, QImage::Format_RGB32);
    // The 24 pixel tile holds four 12 pixel squares, with equal tones on the diagonal: at (3, 20)
    // the two tests differ, which gives grey.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            squares.setPixel(x, y, (x < 12) == (y < 12) ? qRgb(255, 255, 255) : qRgb(240, 240, 240));
    chequer = QPixmap::fromImage(squares);
}

WColorShow::~WColorShow() = default;

QMimeData* WColorShow::dragMimeData(const QColor& c)
{
    // The caller owns the result; in mouseMoveEvent the QDrag takes it over.
    auto* data = new QMimeData;
    data->setColorData(c);
    return data;
}

QPixmap WColorShow::dragPicture(const QColor& c)
{
    QPixmap picture(30, 20);
    picture.fill(c);
    QPainter painter(&picture);
    // The pen draws one pixel beyond the given size, so 29 x 19 outlines the full 30 x 20 picture.
    painter.drawRect(0, 0, 29, 19);
    return picture;
}

void WColorShow::SetValue(QColor c)
{
    // A is set first, so a listener to ValueAChanged still sees the old B.
    SetValueA(c);
    SetValueB(c);
}

void WColorShow::SetValueA(QColor c)
{
    if (c == colorA)
        return;
    colorA = c;
    repaint();
    emit ValueAChanged(colorA);
}

void WColorShow::SetValueB(QColor c)
{
    if (c == colorB)
        return;
    colorB = c;
    repaint();
    emit ValueBChanged(colorB);
}

void WColorShow::mousePressEvent(QMouseEvent* event)
{
    pressed = true;
    pressPosition = event->pos();
    if (event->pos().y() > height() / 2)
        SetValueA(colorB);
    emit Pressed();
}

void WColorShow::mouseReleaseEvent(QMouseEvent*)
{
    pressed = false;
}

void WColorShow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so the
    // copy is repeated.
    if (event->pos().y() > height() / 2)
        SetValueA(colorB);
}

void WColorShow::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both offsets: with a start distance of 10, a move of 6 across and
    // 5 down starts a drag.
    if (!pressed || (pressPosition - event->pos()).manhattanLength() <= QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragMimeData(colorA));
    drag->setPixmap(dragPicture(colorA));
    // Cleared before the blocking call, because the release that ends the drag does not arrive as
    // a normal mouse release here. Left set, the next move could start another drag.
    pressed = false;
    execDrag(drag);
}

void WColorShow::execDrag(QDrag* drag)
{
    drag->exec(Qt::CopyAction);
}

void WColorShow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect r = contentsRect();
    painter.drawTiledPixmap(r, chequer);
    // Split at half the bottom coordinate; the old colour covers the shared row.
    const int split = r.bottom() / 2;
    painter.fillRect(QRect(r.topLeft(), QPoint(r.right(), split)), colorA);
    painter.fillRect(QRect(QPoint(r.left(), split), r.bottomRight()), colorB);
}

void WColorShow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only after the entering drag was accepted.
    if (droppedColor(event->mimeData()).isValid())
        event->accept();
    else
        event->ignore();
}

void WColorShow::dragLeaveEvent(QDragLeaveEvent*)
{
}

void WColorShow::dropEvent(QDropEvent* event)
{
    const QColor c = droppedColor(event->mimeData());
    if (!c.isValid()) {
        event->ignore();
        return;
    }
    // Set directly instead of through SetValueA: a drop emits ColorDropped alone, even when the
    // colour equals the present A.
    colorA = c;
    repaint();
    emit ColorDropped(colorA);
    event->accept();
}
