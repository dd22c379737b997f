// The hotspot editor's plain geometry: mappings, great-circle outlines, the
// working band and the placing and zooming of the picture rectangle.
#include "board/EditSpotGeometry.h"

#include <gtest/gtest.h>

#include <QMap>

#include <cmath>

using namespace EditSpotGeometry;

namespace
{
constexpr double kDeg = kPi / 180;

Frame MakeFrame(QRect picture, double hfovDeg = 360, double vfovDeg = 180, double phiDeg = 0)
{
    Frame f;
    f.picture = picture;
    f.hfov = hfovDeg * kDeg;
    f.vfov = vfovDeg * kDeg;
    f.phi = phiDeg * kDeg;
    return f;
}

bool AllFinite(const QVector<QPointF>& points)
{
    for (const QPointF& p : points)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    return true;
}
} // namespace

TEST(EditSpotGeometry, OutlineHoldsEveryVertexAtItsStride)
{
    const Frame f = MakeFrame(QRect(0, 0, 1000, 500), 200, 100, 5);
    const QVector<QPointF> vertices = {{100, 100}, {400, 120}, {380, 400}, {90, 300}};
    for (int n = 0; n <= 4; ++n)
    {
        const QVector<QPointF> input = vertices.mid(0, n);
        const QVector<QPointF> outline = polygonPoints(input, f);
        const QVector<QPointF> line = polylinePoints(input, f);
        if (n == 0)
        {
            EXPECT_TRUE(outline.isEmpty());
            EXPECT_TRUE(line.isEmpty());
            continue;
        }
        ASSERT_EQ(outline.size(), n == 1 ? 1 : 1 + 50 * n) << n;
        EXPECT_EQ(line.size(), 1 + 50 * (n - 1)) << n;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(outline[50 * k], input[k]) << n << " " << k;
        EXPECT_EQ(outline.last(), input[0]);
        EXPECT_TRUE(AllFinite(outline));
    }
}

// Long outlines get fewer steps per edge, so that a panorama's outline
// points stay within the budget; the stride then follows the steps.
TEST(EditSpotGeometry, StepsPerEdgeKeepLongOutlinesWithinTheBudget)
{
    const qint64 full = kArcPointBudget / kArcSegments;
    EXPECT_EQ(arcSegments(0), kArcSegments);
    EXPECT_EQ(arcSegments(4), kArcSegments);
    EXPECT_EQ(arcSegments(full), kArcSegments);
    EXPECT_EQ(arcSegments(full + 1), kArcSegments - 1);
    EXPECT_EQ(arcSegments(100000), 5);  // 2^19 points over 100,000 edges
    EXPECT_EQ(arcSegments(kArcPointBudget), 1);
    EXPECT_EQ(arcSegments(qint64(1) << 40), 1);
    for (qint64 edges : {qint64(1), full, full + 1, qint64(100000), kArcPointBudget / 2 + 1})
        EXPECT_LE(arcSegments(edges) * edges, kArcPointBudget) << edges;

    const Frame f = MakeFrame(QRect(0, 0, 1000, 500), 200, 100, 5);
    const QVector<QPointF> input = {{100, 100}, {400, 120}, {380, 400}, {90, 300}};
    for (int s : {1, 3})
    {
        const QVector<QPointF> outline = polygonPoints(input, f, s);
        ASSERT_EQ(outline.size(), 1 + s * 4) << s;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(outline[s * k], input[k]) << s << " " << k;
        EXPECT_EQ(outline.last(), input[0]);
        EXPECT_EQ(polylinePoints(input, f, s).size(), 1 + s * 3);
        EXPECT_EQ(arcPoints(input[0], input[1], f, s).size(), s);
    }
}

TEST(EditSpotGeometry, ArcHasFiftyPointsWithoutStartEndingOnEnd)
{
    const Frame f = MakeFrame(QRect(10, 20, 1000, 500));
    const QPointF a(123.25, 200.5), b(611.75, 80.125);
    const QVector<QPointF> arc = arcPoints(a, b, f);
    ASSERT_EQ(arc.size(), 50);
    EXPECT_FALSE(arc.contains(a));
    EXPECT_EQ(arc.last(), b);
    // Near a the first step lies close to it, the last but one close to b.
    EXPECT_LT(std::hypot(arc[0].x() - a.x(), arc[0].y() - a.y()), 40);
    EXPECT_LT(std::hypot(arc[48].x() - b.x(), arc[48].y() - b.y()), 40);
}

TEST(EditSpotGeometry, NormalisedScreenRoundTripUsesTheSpan)
{
    const QRect picture(-37, 15, 1000, 500);
    EXPECT_EQ(toScreen(QPointF(1, 1), picture), QPointF(picture.right(), picture.bottom()));
    EXPECT_EQ(toScreen(QPointF(0, 0), picture), QPointF(picture.left(), picture.top()));
    for (double x : {0.0, 0.123456789, 0.5, 1.0, 1.99})
        for (double y : {0.0, 0.3333333, 1.0})
        {
            const QPointF back = toNormalised(toScreen(QPointF(x, y), picture), picture);
            EXPECT_NEAR(back.x(), x, 1e-9);
            EXPECT_NEAR(back.y(), y, 1e-9);
        }
    // One pixel: no span, no division.
    const QPointF single = toNormalised(QPointF(5, 5), QRect(5, 5, 1, 1));
    EXPECT_EQ(single, QPointF(0, 0));
}

TEST(EditSpotGeometry, HorizonFollowsVerticalOffset)
{
    const QRect picture(0, 0, 1000, 501);
    const double span = picture.bottom() - picture.top();
    EXPECT_DOUBLE_EQ(MakeFrame(picture, 360, 180, 0).horizonY(), span / 2);
    EXPECT_NEAR(MakeFrame(picture, 360, 180, 10).horizonY(), span / 2 + span / 18, 1e-9);
    // Sphere point of a screen point and back.
    const Frame f = MakeFrame(picture, 300, 150, -12);
    const QPointF s(700.5, 123.25);
    const QPointF back = fromSphere(toSphere(s, 480, f), 480, f);
    EXPECT_NEAR(back.x(), s.x(), 1e-9);
    EXPECT_NEAR(back.y(), s.y(), 1e-9);
}

TEST(EditSpotGeometry, SameRowEdgesBendTowardTheNearerPole)
{
    const Frame f = MakeFrame(QRect(0, 0, 1001, 501));
    const double horizon = f.horizonY();
    struct Case
    {
        double row;
        int sign; // -1 bends up, +1 down, 0 straight
    } cases[] = {{100, -1}, {horizon, 0}, {400, +1}};
    for (const Case& c : cases)
    {
        const QVector<QPointF> arc = arcPoints(QPointF(300, c.row), QPointF(600, c.row), f);
        const double mid = arc[24].y();
        if (c.sign == 0)
            EXPECT_NEAR(mid, c.row, 1e-9);
        else
            EXPECT_GT((mid - c.row) * c.sign, 5) << c.row;
    }
}

TEST(EditSpotGeometry, PolarAndAntipodalEdgesStayFinite)
{
    const Frame f = MakeFrame(QRect(0, 0, 1001, 501));
    // Along the top row: every point on the pole.
    const QVector<QPointF> top = arcPoints(QPointF(100, 0), QPointF(900, 0), f);
    EXPECT_TRUE(AllFinite(top));
    // Half the picture apart on the horizon: the chord passes through the centre.
    const QVector<QPointF> half = arcPoints(QPointF(100, 250), QPointF(600, 250), f);
    EXPECT_TRUE(AllFinite(half));
    EXPECT_EQ(half.last(), QPointF(600, 250));
    // Narrow and wide fields, far points and an empty picture.
    for (const Frame& g : {MakeFrame(QRect(0, 0, 1000, 500), 1, 1, 180), MakeFrame(QRect(0, 0, 1000, 500), 360, 180, -180),
                           MakeFrame(QRect(5, 5, 1, 1)), MakeFrame(QRect())})
    {
        EXPECT_TRUE(AllFinite(polygonPoints({{0, 0}, {1990, 0}, {1e7, 500}, {0, 500}}, g)));
        EXPECT_TRUE(std::isfinite(g.horizonY()));
    }
}

// The editor keeps outlines in normalised coordinates and only maps them at a
// zoom: mapped, they are the screen outline of the mapped vertices, with the
// vertices exact.
TEST(EditSpotGeometry, NormalisedOutlineMapsToTheScreenOutline)
{
    struct Case
    {
        QRect picture;
        double hfovDeg, vfovDeg, phiDeg;
        QVector<QPointF> points;
    } cases[] = {
        {QRect(-37, 15, 1000, 500), 360, 180, 0, {{0.1, 0.2}, {0.45, 0.15}, {0.4, 0.8}}},
        {QRect(120, -3000, 24000, 12000), 200, 100, 7, {{0.9, 0.1}, {1.3, 0.2}, {1.2, 0.9}, {0.95, 0.6}}},
        {QRect(0, 0, 1001, 501), 360, 180, 0, {{0.1, 0}, {0.9, 0}, {0.6, 0.5}, {0.1, 0.5}}}, // pole, antipodes
        {QRect(3, 4, 640, 480), 90, 30, -12, {{0.2, 0.3}, {0.8, 0.35}}},
        {QRect(5, 5, 1, 1), 360, 180, 0, {{0.2, 0.3}, {0.8, 0.35}, {0.5, 0.9}}},
    };
    for (const Case& c : cases)
    {
        const Frame f = MakeFrame(c.picture, c.hfovDeg, c.vfovDeg, c.phiDeg);
        QVector<QPointF> screen;
        for (const QPointF& n : c.points)
            screen.append(toScreen(n, c.picture));
        const QVector<QPointF> expected = polygonPoints(screen, f);
        QVector<QPointF> mapped = {{-1, -1}}; // replaced, not appended to
        toScreen(normalisedPolygonPoints(c.points, f.hfov, f.vfov, f.phi), c.picture, mapped);
        ASSERT_EQ(mapped.size(), expected.size()) << c.hfovDeg;
        const double tolerance = 1e-9 * c.picture.width();
        for (int i = 0; i < mapped.size(); ++i)
        {
            if (i % kArcSegments == 0)
            {
                // Bit for bit (QPointF's own comparison is fuzzy).
                EXPECT_EQ(mapped[i].x(), expected[i].x()) << c.hfovDeg << " " << i;
                EXPECT_EQ(mapped[i].y(), expected[i].y()) << c.hfovDeg << " " << i;
            }
            EXPECT_NEAR(mapped[i].x(), expected[i].x(), tolerance) << c.hfovDeg << " " << i;
            EXPECT_NEAR(mapped[i].y(), expected[i].y(), tolerance) << c.hfovDeg << " " << i;
        }
    }
}

TEST(EditSpotGeometry, WorkingBandTable)
{
    struct Case
    {
        int width;
        double hfovDeg;
        bool limit, wrap;
        double pan;
        int bandLeft, bandWidth;
    } cases[] = {
        {800, 360, true, true, 0.0, 200, 400},     // the middle half
        {800, 360, true, true, 0.3, 200, 400},     // wrap ignores the pan
        {1500, 270, true, false, 0.0, 250, 1000},  // 180 degrees, centred
        {1500, 270, true, false, 0.1, 400, 1000},  // shifted by the pan
        {1500, 180, true, false, 0.0, 0, 1500},    // 180 degrees: the picture
        {800, 360, false, true, 0.0, 0, 800},      // band limit off
    };
    for (const Case& c : cases)
    {
        const QRect picture(0, 10, c.width, 300);
        const QRect band = workingBand(picture, c.hfovDeg * kDeg, c.limit, c.wrap, c.pan);
        EXPECT_EQ(band, QRect(c.bandLeft, 10, c.bandWidth, 300)) << c.width << " " << c.hfovDeg << " " << c.pan;
    }
}

TEST(EditSpotGeometry, ClampViewRectPlacesTheBand)
{
    const QSize widget(800, 500);
    // Fitting views come back null (the caller fits).
    EXPECT_TRUE(clampViewRect(QRect(-40, 30, 700, 400), QRect(100, 30, 350, 400), widget, true).isNull());
    // A wide band whose left edge lies right of 0 moves to 0; a short one is centred vertically.
    EXPECT_EQ(clampViewRect(QRect(100, 0, 2000, 400), QRect(300, 0, 1000, 400), widget, true),
              QRect(-200, 50, 2000, 400));
    // A wide band whose right edge lies left of the widget moves right.
    EXPECT_EQ(clampViewRect(QRect(-1800, -100, 2000, 1000), QRect(-1200, -100, 1000, 1000), widget, false),
              QRect(-1800 + 800 - (-201), -100, 2000, 1000));
    // A tall band whose top edge lies below 0 moves up.
    EXPECT_EQ(clampViewRect(QRect(-500, 20, 1800, 900), QRect(-500, 20, 1800, 900), widget, false),
              QRect(-500, 0, 1800, 900));
    // Narrow band with wrap: the view is centred.
    EXPECT_EQ(clampViewRect(QRect(-900, 0, 1600, 600), QRect(-500, 0, 400, 600), widget, true),
              QRect(-400, 0, 1600, 600));
    // Narrow band without wrap: the view's left edge goes to 0, then the band is kept in the widget.
    EXPECT_EQ(clampViewRect(QRect(50, 0, 1600, 600), QRect(900, 0, 600, 600), widget, false),
              QRect(-(900 + 599 - 50 - 800), 0, 1600, 600));
}

TEST(EditSpotGeometry, ZoomRectKeepsThePointUnderTheCentre)
{
    const QRect r(-100, 50, 800, 400);
    const QRect z = zoomRect(r, QPoint(300, 250), 1.1111111111111112);
    EXPECT_EQ(z.size(), QSize(888, 444));
    EXPECT_EQ(z.topLeft(), QPoint(-144, 28));  // 300 - 444.4 and 250 - 222.2, rounded
    EXPECT_EQ(zoomRect(r, QPoint(300, 250), 0.9), QRect(300 - 360, 250 - 180, 720, 360));
}

TEST(EditSpotGeometry, LensFlareKeyOrder)
{
    EXPECT_TRUE(QPointF(0.1, 0.9) < QPointF(0.2, 0.1));
    EXPECT_TRUE(QPointF(0.2, 0.1) < QPointF(0.2, 0.3));
    EXPECT_FALSE(QPointF(0.2, 0.3) < QPointF(0.2, 0.3));
    QMap<QPointF, int> keys;
    keys.insert(QPointF(0.5, 0.5), 1);
    keys.insert(QPointF(0.5, 0.2), 2);
    keys.insert(QPointF(0.1, 0.7), 3);
    keys.insert(QPointF(0.5, 0.5), 4); // the same point shares one handle
    EXPECT_EQ(keys.size(), 3);
    EXPECT_EQ(keys.keys(), (QList<QPointF>{{0.1, 0.7}, {0.5, 0.2}, {0.5, 0.5}}));
}
