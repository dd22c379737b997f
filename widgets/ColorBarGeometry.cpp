/*
 * Converts between pixels along a bar and the values 0 to 255, sets up the bar's margins and draws
 * the indicator, all without keeping state. Clicks use span as a divisor, while drawing applies
 * the opposite mapping to the same contents rectangle.
 */
#include "ColorBarGeometry.h"

#include <QFrame>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QtGlobal>

namespace ColorBarGeometry {

void setOrientation(QFrame* bar, bool horizontal)
{
    const int fw = bar->frameWidth();
    if (horizontal) {
        bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // With a frame width of 1 the ends get 4 pixels and the sides 6, which holds the
        // indicator's depth of 5.
        bar->setContentsMargins(5 - fw, fw + 5, 5 - fw, fw + 5);
    } else {
        bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        bar->setContentsMargins(fw + 5, 5 - fw, fw + 5, 5 - fw);
    }
}

int span(const QRect& contents, bool horizontal)
{
    const int s = horizontal ? contents.right() - contents.left() : contents.bottom() - contents.top();
    return s < 1 ? 1 : s;
}

int valueFromPosition(const QRect& contents, const QPoint& p, bool horizontal)
{
    // 64-bit: event positions may lie far outside the widget while dragging.
    const qint64 offset = horizontal ? qint64(p.x()) - contents.left() : qint64(p.y()) - contents.top();
    // With a span of 99, offset 50 gives 255 - 12750 / 99 = 127.
    return int(qBound<qint64>(0, 255 - offset * 255 / span(contents, horizontal), 255));
}

int valueToY(const QRect& contents, int v)
{
    // Division rounds down, so the way back can be a pixel off: value 127 over 99 pixels lands at
    // offset 49.
    return contents.top() + (255 - v) * (contents.bottom() - contents.top()) / 255;
}

int valueToX(const QRect& contents, int v)
{
    return contents.left() + (255 - v) * (contents.right() - contents.left()) / 255;
}

int valueAtPixel(int i, int n)
{
    const int last = n - 1 < 1 ? 1 : n - 1;
    // A picture of one pixel divides by 1 and shows 255.
    return qBound(0, 255 - i * 255 / last, 255);
}

void drawIndicator(QPainter& painter, const QFrame* bar, int v, bool horizontal)
{
    const QColor ink = bar->palette().color(QPalette::WindowText);
    painter.setPen(ink);
    painter.setBrush(ink);
    QPolygon triangle;
    if (horizontal) {
        const int x = valueToX(bar->contentsRect(), v);
        const int h = bar->height();
        triangle << QPoint(x, h - 5) << QPoint(x - 5, h) << QPoint(x + 5, h);
    } else {
        const int y = valueToY(bar->contentsRect(), v);
        const int w = bar->width();
        triangle << QPoint(w - 5, y) << QPoint(w, y + 5) << QPoint(w, y - 5);
    }
    painter.drawPolygon(triangle);
}

int wheelStep(int value, int angleDelta)
{
    // Less than a notch changes nothing: 60 / 120 is 0.
    return qBound(0, value + angleDelta / 120, 255);
}

}  // namespace ColorBarGeometry
