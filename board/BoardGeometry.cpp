/*
 * Computes the board's layout with pure functions that share no state. Item rectangles are zoomed
 * into pixels first; spot centres, given as fractions of an item, are then placed inside them,
 * hit-tested and used as the start of links. The extent is taken from the same pixel rectangles,
 * including a drag in progress.
 */
#include "board/BoardGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace BoardGeometry
{

// Position and size are rounded separately, so the right edge may differ from the rounded product:
// x = 3 and width 3 at zoom 0.5 give x = 2 and width 2, ending at 4, not 3.
QRect zoomedRect(const QRect& rect, double zoom)
{
    return QRect(qRound(rect.x() * zoom), qRound(rect.y() * zoom), qRound(rect.width() * zoom),
                 qRound(rect.height() * zoom));
}

QPointF spotCentre(const QPolygonF& points)
{
    const QRectF box = points.boundingRect();
    QPointF centre(box.left() + box.width() * 0.5, box.top() + box.height() * 0.5);
    // A box from 0.9 to 1.3 has its centre at 1.1, which becomes 0.1.
    if (centre.x() > 1.0)
        centre.rx() -= 1.0;
    return centre;
}

namespace
{
// Truncates toward zero, holding values an int cannot carry (and NaN) in range.
int truncated(double value)
{
    constexpr double limit = 1e9;
    // The negated test also catches NaN, for which every ordered comparison is false; value !=
    // value then tells it from a very low number. Converting either to int directly would be
    // undefined.
    if (!(value > -limit))
        return value != value ? 0 : -int(limit);
    if (value > limit)
        return int(limit);
    return int(value);
}
} // namespace

QPoint spotScreenPoint(const QRect& itemRect, const QPointF& centre)
{
    return QPoint(truncated(itemRect.left() + itemRect.width() * centre.x()),
                  truncated(itemRect.top() + itemRect.height() * centre.y()));
}

bool insideRadius(const QPoint& centre, const QPoint& p, int radius)
{
    // 64 bits: symbols and clicks may lie far apart on a large board.
    const qint64 dx = qint64(centre.x()) - p.x();
    const qint64 dy = qint64(centre.y()) - p.y();
    // A point on the circle is outside: dx = 3, dy = 4 and radius 5 compare 25 < 25.
    return dx * dx + dy * dy < qint64(radius) * radius;
}

QSize boardExtent(const QVector<ExtentItem>& items, const QPoint& moveDelta)
{
    int width = 0;
    int height = 0;
    for (const ExtentItem& item : items)
    {
        // QRect::right() is left + width - 1, so an item 100 wide at 0 gives 99 and an extent of
        // 109.
        int right = item.rect.right();
        int bottom = item.rect.bottom();
        if (item.selected)
        {
            // Drags to the left or up are ignored, so the extent does not shrink under a moving
            // item.
            if (moveDelta.x() >= 1)
                right += moveDelta.x();
            if (moveDelta.y() >= 1)
                bottom += moveDelta.y();
        }
        width = std::max(width, right);
        height = std::max(height, bottom);
    }
    return QSize(width + kMargin, height + kMargin);
}

LinkShape linkShape(const QPoint& from, const QRect& target)
{
    const int mx = (target.left() + target.right()) / 2;
    const int my = (target.top() + target.bottom()) / 2;
    const QPointF candidates[4] = {QPointF(target.left(), my), QPointF(target.right(), my),
                                   QPointF(mx, target.top()), QPointF(mx, target.bottom())};
    // The first edge wins ties. Starting from infinity, a target however far
    // away still gets an edge.
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 4; ++i)
    {
        const double distance = std::hypot(candidates[i].x() - from.x(), candidates[i].y() - from.y());
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }

    QPointF end;
    QPointF offset;
    if (best < 2)
    {
        const int x = best == 0 ? target.left() : target.right();
        end = QPointF(x, (target.top() + target.bottom()) * 0.5);
        // The control points lie half the distance away along one axis, so the curve leaves and
        // arrives at a right angle to the edge.
        offset = QPointF((x - from.x()) * 0.5, 0.0);
    }
    else
    {
        const int y = best == 2 ? target.top() : target.bottom();
        end = QPointF((target.left() + target.right()) * 0.5, y);
        offset = QPointF(0.0, (y - from.y()) * 0.5);
    }

    LinkShape shape;
    const QPoint tip(int(end.x()), int(end.y()));
    if (offset.x() != 0.0)
    {
        const int back = offset.x() > 0.0 ? -6 : 6;   // arriving at a left edge: base to the left
        shape.arrow << tip << QPoint(tip.x() + back, tip.y() - 3) << QPoint(tip.x() + back, tip.y() + 3);
        // The tip is already taken, so only the curve moves back to the arrow's base. From x = 40
        // to a left edge at 100: offset 30, tip 100, end 94, controls at 70 and 64.
        end.rx() += back;
    }
    else
    {
        const int back = offset.y() > 0.0 ? -6 : 6;   // arriving at a top edge: base above
        shape.arrow << tip << QPoint(tip.x() - 3, tip.y() + back) << QPoint(tip.x() + 3, tip.y() + back);
        end.ry() += back;
    }
    shape.start = from;
    shape.control1 = QPointF(from) + offset;
    shape.control2 = end - offset;
    shape.end = end;
    return shape;
}

} // namespace BoardGeometry
