// Board geometry: zoomed rectangles, hotspot centres, hit radius, the board
// extent and the shape of links.
#include "board/BoardGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace BoardGeometry;

namespace
{
// A triangle whose bounding box is centred at ((x0 + x1) / 2, 0.4). The mean of its y values is
// about 0.367, so an expected 0.4 tells the box centre from the average of the points.
QPolygonF Span(double x0, double x1)
{
    return QPolygonF(QVector<QPointF>{{x0, 0.2}, {x1, 0.3}, {(x0 + x1) / 2, 0.6}});
}
} // namespace

TEST(BoardGeometry, ZoomedRectRoundsEachCoordinateHalvesUp)
{
    // Position and size are scaled separately: 75 * 0.9 = 67.5 gives a height of 68.
    EXPECT_EQ(zoomedRect(QRect(10, 10, 150, 75), 0.9), QRect(9, 9, 135, 68));
    EXPECT_EQ(zoomedRect(QRect(5, 5, 150, 75), 0.3), QRect(2, 2, 45, 23));     // 1.5 gives 2
    EXPECT_EQ(zoomedRect(QRect(-5, -5, 10, 10), 0.5), QRect(-2, -2, 5, 5));   // -2.5 gives -2
    EXPECT_EQ(zoomedRect(QRect(1000000, -1000000, 150, 75), 16.0),
              QRect(16000000, -16000000, 2400, 1200));
}

TEST(BoardGeometry, SpotCentreWrapsOnceAcrossTheRightEdge)
{
    // Span(0.9, 1.3) has its centre at 1.1, which wraps to 0.1. Span(1.8, 2.4) has it at 2.1 and
    // loses just one turn, giving 1.1.
    const struct
    {
        QPolygonF points;
        double x;
        double y;
    } cases[] = {
        {Span(0.9, 1.3), 0.1, 0.4},
        {Span(0.2, 0.6), 0.4, 0.4},
        {Span(1.8, 2.4), 1.1, 0.4},                                  // wraps once only
        {QPolygonF(QVector<QPointF>{{0.5, 1.5}}), 0.5, 1.5},        // y never wraps
        {QPolygonF(), 0.0, 0.0},                                     // no points
    };
    for (const auto& c : cases)
    {
        const QPointF centre = spotCentre(c.points);
        EXPECT_NEAR(centre.x(), c.x, 1e-12);
        EXPECT_NEAR(centre.y(), c.y, 1e-12);
    }
}

TEST(BoardGeometry, SpotScreenPointTruncatesAndStaysInIntRange)
{
    EXPECT_EQ(spotScreenPoint(QRect(9, 9, 135, 68), QPointF(0.5, 0.5)), QPoint(76, 43));
    // -10 + 1.35 = -8.65 gives -8 and -10 + 0.68 = -9.32 gives -9: truncation goes toward zero,
    // where rounding down would give -9 and -10.
    EXPECT_EQ(spotScreenPoint(QRect(-10, -10, 135, 68), QPointF(0.01, 0.01)), QPoint(-8, -9));
    // Values this large don't fit an int, so only their signs are checked.
    const QPoint far = spotScreenPoint(QRect(0, 0, 2400, 1200), QPointF(1e300, -1e300));
    EXPECT_GT(far.x(), 0);
    EXPECT_LT(far.y(), 0);
    // A NaN coordinate gives 0 and leaves the other one alone: 0.5 * 10 = 5.
    EXPECT_EQ(spotScreenPoint(QRect(0, 0, 10, 10), QPointF(std::numeric_limits<double>::quiet_NaN(), 0.5)),
              QPoint(0, 5));
}

TEST(BoardGeometry, HitRadiusIsStrict)
{
    const QPoint c(100, 100);
    EXPECT_TRUE(insideRadius(c, QPoint(105, 100), 6));
    // Squared distance 16 + 16 = 32 is below 36; a point exactly 6 away, as in the next check, is
    // outside.
    EXPECT_TRUE(insideRadius(c, QPoint(104, 104), 6));
    EXPECT_FALSE(insideRadius(c, QPoint(106, 100), 6));
    EXPECT_FALSE(insideRadius(c, QPoint(100, 94), 6));
    // Far apart on a large board: no overflow.
    EXPECT_FALSE(insideRadius(QPoint(-16000000, -16000000), QPoint(16000000, 16000000), 6));
}

TEST(BoardGeometry, ExtentCountsPositiveDragOfSelectedItemsOnly)
{
    const QVector<ExtentItem> two = {{QRect(0, 0, 150, 75), false}, {QRect(200, 100, 150, 75), false}};
    // The farthest right and bottom pixels plus a margin of 10: 200 + 149 + 10 = 359 and 100 + 74
    // + 10 = 184. An empty board is just the margin.
    EXPECT_EQ(boardExtent(two, QPoint()), QSize(359, 184));
    EXPECT_EQ(boardExtent({}, QPoint()), QSize(10, 10));

    const QVector<ExtentItem> selected = {{QRect(0, 0, 150, 75), true}, {QRect(0, 0, 100, 50), false}};
    // The drag counts per axis: 30 widens the board, while -20 doesn't shrink its height.
    EXPECT_EQ(boardExtent(selected, QPoint(30, -20)), QSize(149 + 30 + 10, 74 + 10));
    EXPECT_EQ(boardExtent(selected, QPoint(-30, 20)), QSize(149 + 10, 74 + 20 + 10));
}

TEST(BoardGeometry, LinkArrivesAtTheNearestEdge)
{
    // To the right: the left edge's midpoint.
    LinkShape s = linkShape(QPoint(100, 50), QRect(QPoint(300, 0), QPoint(449, 74)));
    EXPECT_EQ(s.arrow, QPolygon({QPoint(300, 37), QPoint(294, 34), QPoint(294, 40)}));
    EXPECT_EQ(s.start, QPointF(100, 50));
    // The curve stops at the arrow's base, 6 pixels before the edge at 300. Both control points
    // lie half the gap away along the approach: 200 / 2 = 100, so 100 + 100 and 294 - 100.
    EXPECT_EQ(s.end, QPointF(294, 37));
    EXPECT_EQ(s.control1, QPointF(200, 50));
    EXPECT_EQ(s.control2, QPointF(194, 37));

    // Below: the top edge, arrow pointing down.
    s = linkShape(QPoint(100, 50), QRect(QPoint(50, 200), QPoint(199, 274)));
    EXPECT_EQ(s.arrow, QPolygon({QPoint(124, 200), QPoint(121, 194), QPoint(127, 194)}));
    // The curve keeps the exact middle, (50 + 199) / 2 = 124.5, while the arrow's integer points
    // use 124.
    EXPECT_EQ(s.end, QPointF(124.5, 194));
    EXPECT_EQ(s.control1, QPointF(100, 125));
    EXPECT_EQ(s.control2, QPointF(124.5, 119));

    // To the left: the right edge, arrow pointing left.
    s = linkShape(QPoint(600, 40), QRect(QPoint(300, 0), QPoint(449, 74)));
    EXPECT_EQ(s.arrow, QPolygon({QPoint(449, 37), QPoint(455, 34), QPoint(455, 40)}));
    EXPECT_EQ(s.end, QPointF(455, 37));

    // Above: the bottom edge, arrow pointing up.
    s = linkShape(QPoint(374, 300), QRect(QPoint(300, 0), QPoint(449, 74)));
    EXPECT_EQ(s.arrow, QPolygon({QPoint(374, 74), QPoint(371, 80), QPoint(377, 80)}));
    EXPECT_EQ(s.end, QPointF(374.5, 80));
}

TEST(BoardGeometry, FarTargetStillGetsAnEdge)
{
    // Further than any fixed "best so far" start: the left edge still wins.
    const LinkShape s = linkShape(QPoint(-16000000, 0), QRect(QPoint(16000000, 0), QPoint(16002399, 1199)));
    // The gap is 32,000,000 pixels, and the edge's middle 599.5 is cut to 599.
    EXPECT_EQ(s.arrow.first(), QPoint(16000000, 599));
}
