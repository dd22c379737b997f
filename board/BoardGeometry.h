// The board's plain geometry: zoomed rectangles, hotspot centres and symbol
// points, the board extent, and the shape of a link between panoramas.
// Rounding is qRound (halves up); other conversions truncate toward zero.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QPolygonF>
#include <QRect>
#include <QSize>
#include <QVector>

namespace BoardGeometry
{

// Limits of the zoom that best fit may set; the wheel stays inside 0.28..4.4.
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 16.0;
// Margin right and below the items, in pixels.
constexpr int kMargin = 10;

// rect in board units scaled by zoom into board-widget pixels.
QRect zoomedRect(const QRect& rect, double zoom);

// Centre of the points' bounding box; an x above 1 wraps once (a polygon
// across the right edge of a 360-degree picture). No points give (0, 0).
QPointF spotCentre(const QPolygonF& points);

// The centre in the item's pixels, truncated; points far outside the item
// (hand-edited files) are held to what an int carries.
QPoint spotScreenPoint(const QRect& itemRect, const QPointF& centre);

// Whether p lies strictly inside the circle of radius around centre.
bool insideRadius(const QPoint& centre, const QPoint& p, int radius);

// Extent of items in pixels plus the margin: the largest right and bottom
// coordinates, those of selected items pushed by a positive drag offset.
struct ExtentItem
{
    QRect rect;
    bool selected;
};
QSize boardExtent(const QVector<ExtentItem>& items, const QPoint& moveDelta);

// A link from a spot symbol at from to the rectangle of the linked item: it
// arrives at the nearest edge midpoint, ends in an arrowhead there and runs
// as one cubic Bezier curve from start to end.
struct LinkShape
{
    QPolygon arrow;     // tip first
    QPointF start;
    QPointF control1;
    QPointF control2;
    QPointF end;        // where the curve meets the arrowhead's base
};
LinkShape linkShape(const QPoint& from, const QRect& target);

} // namespace BoardGeometry
