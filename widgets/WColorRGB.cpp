/*
 * Paints a fixed hue and saturation field once into a pixmap and turns mouse positions on it into
 * colours. The same two static functions colour the field and read a click, so a pick matches the
 * hue and saturation painted there. Mouse input and outside callers both end in SetValue, which
 * stores, repaints and then signals.
 */
#include "WColorRGB.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {
// hueAt, saturationAt and paintEvent use 199 and 99, these sizes minus one, so they must change
// together.
constexpr int FieldWidth = 200;
constexpr int FieldHeight = 100;
}

WColorRGB::WColorRGB(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    QImage image(FieldWidth, FieldHeight, QImage::Format_RGB32);
    for (int y = 0; y < FieldHeight; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < FieldWidth; ++x)
            row[x] = QColor::fromHsv(hueAt(x), saturationAt(y), 200, 255).rgb();
    }
    field = QPixmap::fromImage(image);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

WColorRGB::~WColorRGB() = default;

// 64-bit: drag positions may lie far outside the field.
int WColorRGB::hueAt(int x)
{
    // x 0 gives 359, x 100 gives 359 - 180 = 179 and x 199 gives 0; positions beyond either edge
    // are clamped.
    return int(qBound<qint64>(0, 359 - qint64(x) * 359 / 199, 359));
}

int WColorRGB::saturationAt(int y)
{
    return int(qBound<qint64>(0, 255 - qint64(y) * 255 / 99, 255));
}

QSize WColorRGB::sizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(FieldWidth + m.left() + m.right(), FieldHeight + m.top() + m.bottom());
}

QSize WColorRGB::minimumSizeHint() const
{
    return sizeHint();
}

void WColorRGB::SetValue(QColor c)
{
    // Stopping on an equal colour ends the loop when two widgets feed each other's changes back.
    if (c == color)
        return;
    color = c;
    repaint();
    emit ValueChanged(c);
}

void WColorRGB::pick(const QPoint& pos)
{
    const QPoint p = pos - contentsRect().topLeft();
    // Value and alpha come from the current colour, since the field offers neither.
    SetValue(QColor::fromHsv(hueAt(p.x()), saturationAt(p.y()), color.value(), color.alpha()));
}

void WColorRGB::mousePressEvent(QMouseEvent* event)
{
    pick(event->pos());
}

void WColorRGB::mouseMoveEvent(QMouseEvent* event)
{
    pick(event->pos());
}

void WColorRGB::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QPoint origin = contentsRect().topLeft();
    painter.drawPixmap(origin, field);
    // A colour without hue (-1) lands at the right end.
    const QPoint c = origin + QPoint((360 - color.hsvHue()) * 199 / 360, (255 - color.hsvSaturation()) * 99 / 255);
    // QRect includes both corner points, so this bar is 20 pixels wide and 2 high; the next one is
    // the same upright.
    painter.fillRect(QRect(QPoint(c.x() - 9, c.y()), QPoint(c.x() + 10, c.y() + 1)), Qt::black);
    painter.fillRect(QRect(QPoint(c.x(), c.y() - 9), QPoint(c.x() + 1, c.y() + 10)), Qt::black);
}
