// Fisheye image-circle detection on drawn discs.
#include "ZImage/RansacFisheye.h"
#include "ZImage/ZImage.h"

#include "ZImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
// An 8-bit grey picture: black frame, a bright disc (200) of radius R
// centred on pixel (w / 2 + dx, h / 2), and optionally a bright ring of width ringWidth at
// radius ringRadius .. ringRadius + ringWidth from the same centre.
ZImage Disc(int w, int h, double R, double dx = 0, double ringRadius = 0, double ringWidth = 0)
{
    ZImage image(w, h, GFL_GREY, 8, true);
    const double cx = w / 2 + dx, cy = h / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            const bool ring = ringWidth > 0 && d >= ringRadius && d < ringRadius + ringWidth;
            *image.getData(x, y) = d < R || ring ? 200 : 0;
        }
    return image;
}

struct Circle
{
    double radius = 0, offsetX = 0, offsetY = 0, confidence = 0;
};

Circle Detect(const ZImage& image, int64_t seed = 1)
{
    Circle c;
    c.confidence = image.DetectFisheyeCircle(&c.radius, &c.offsetX, &c.offsetY, seed);
    return c;
}

TEST(ZImageFisheye, CentredAndMovedDiscs)
{
    const Circle centred = Detect(Disc(1000, 1000, 400));
    EXPECT_NEAR(centred.radius, 0.99 * 400 - 5, 2.0);
    EXPECT_NEAR(centred.offsetX, 0, 1.0);
    EXPECT_NEAR(centred.offsetY, 0, 1.0);
    EXPECT_EQ(centred.confidence, 0.9999);

    const Circle moved = Detect(Disc(1000, 1000, 400, 20));
    EXPECT_NEAR(moved.offsetX, 20, 1.5);
    EXPECT_NEAR(moved.offsetY, 0, 1.5);

    // Beyond the largest offset a model may have ((0.04 x 707)^2, about 28
    // pixels): a candidate through three exact points would be moved by 40
    // and falls back to a centred circle; only candidates within the limit
    // (from points whose curvature pulls them in) can be kept.
    const Circle far = Detect(Disc(1000, 1000, 400, 40));
    EXPECT_LT(std::hypot(far.offsetX, far.offsetY), 0.04 * 707);
    EXPECT_GT(far.confidence, 0.2);

    // No dark frame: every point lies on the border, nothing is fitted.
    const Circle full = Detect(Disc(1000, 1000, 5000));
    EXPECT_EQ(full.radius, 707);
    EXPECT_EQ(full.offsetX, 0);
    EXPECT_EQ(full.offsetY, 0);
    EXPECT_EQ(full.confidence, 0.2);

    // Cut by the top and bottom borders: the border points are never samples
    // and the fit follows the visible arcs.
    const Circle cut = Detect(Disc(1200, 800, 480));
    EXPECT_TRUE(std::fabs(cut.radius - (0.99 * 480 - 5)) <= 2.0 || std::fabs(cut.radius - (480 - 5)) <= 2.0)
        << cut.radius;
    EXPECT_GT(cut.confidence, 0.2);
}

TEST(ZImageFisheye, SeedsRepeatTheirResults)
{
    const ZImage image = Disc(600, 500, 180, 9);
    const Circle a = Detect(image, 11), b = Detect(image, 11);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.offsetX, b.offsetX);
    EXPECT_EQ(a.offsetY, b.offsetY);
    EXPECT_EQ(a.confidence, b.confidence);
}

// The passes' edge points through the test seam: the median radius of the
// interior points of each threshold.
std::vector<std::pair<int, double>> passes;
void RecordPass(int threshold, const QVector<RansacFisheye::Data>& points)
{
    std::vector<double> radii;
    for (const RansacFisheye::Data& p : points)
        if (!p.onBorder)
            radii.push_back(p.radius);
    std::sort(radii.begin(), radii.end());
    passes.emplace_back(threshold, radii.empty() ? 0.0 : radii[radii.size() / 2]);
}

TEST(ZImageFisheye, AThinRingOutsideTheDiscFoolsOnlyTheLowThresholds)
{
    passes.clear();
    FisheyePassHook = &RecordPass;
    Detect(Disc(1000, 1000, 350, 0, 370, 6));
    FisheyePassHook = nullptr;
    ASSERT_EQ(passes.size(), 5u);
    for (const auto& [threshold, radius] : passes) {
        if (threshold <= 20)
            EXPECT_NEAR(radius, 376, 3) << "threshold " << threshold << " finds the ring";
        else
            EXPECT_NEAR(radius, 350, 3) << "threshold " << threshold << " finds the disc";
    }
}

// A bright landscape frame: every direction keeps its border distance - 2,
// which needs the diagonal angle of the real quotient h / w (27 degrees
// here; the integer quotient would make it 0 and every distance h / sin).
std::vector<RansacFisheye::Data> firstPass;
void RecordFirstPass(int threshold, const QVector<RansacFisheye::Data>& points)
{
    if (threshold == 10)
        firstPass.assign(points.begin(), points.end());
}

TEST(ZImageFisheye, BorderDistancesOfALandscapeFrame)
{
    ZImage bright(1000, 500, GFL_GREY, 8, true);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 1000; ++x)
            *bright.getData(x, y) = 220;
    FisheyePassHook = &RecordFirstPass;
    const Circle c = Detect(bright);
    FisheyePassHook = nullptr;
    ASSERT_EQ(firstPass.size(), 360u);
    EXPECT_EQ(firstPass[0].radius, 498);    // w / 2 - 2
    EXPECT_EQ(firstPass[1].radius, 498);    // round(w / (2 cos 1)) - 2
    EXPECT_EQ(firstPass[26].radius, 554);   // round(w / (2 cos 26)) - 2
    EXPECT_EQ(firstPass[27].radius, 549);   // round(h / (2 sin 27)) - 2
    EXPECT_EQ(firstPass[90].radius, 248);   // h / 2 - 2
    EXPECT_EQ(firstPass[181].radius, 498);
    for (const RansacFisheye::Data& p : firstPass)
        EXPECT_TRUE(p.onBorder);
    EXPECT_EQ(c.confidence, 0.2);
    EXPECT_EQ(c.radius, 559);  // the half diagonal
}

TEST(ZImageFisheye, OnlyEightBitGreyImages)
{
    auto message = [](const std::function<void()>& f) { return std::string(Caught(f).what()); };
    double r, x, y;
    EXPECT_EQ(message([&] { ZImage(100, 100, GFL_RGB, 8, true).DetectFisheyeCircle(&r, &x, &y); }),
              "Invalid Bitmap");
    EXPECT_EQ(message([&] { ZImage(100, 100, GFL_GREY, 16, true).DetectFisheyeCircle(&r, &x, &y); }),
              "Invalid Bitmap");
    EXPECT_EQ(message([&] { ZImage().DetectFisheyeCircle(&r, &x, &y); }), "Invalid Bitmap");
}

TEST(ZImageFisheye, OddPicturesEndWithinTheConfidenceRange)
{
    std::mt19937 rng(5);
    struct Case
    {
        int w, h;
        int fill;  // -1 noise
    };
    const Case cases[] = {{300, 200, -1}, {300, 300, 0}, {200, 300, 255}, {1, 1, 0}, {5, 5, -1},
                          {6, 6, -1},     {6, 6, 255},   {1, 1000, 9},    {46341, 6, -1}, {7, 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ZImage image(c.w, c.h, GFL_GREY, 8, true);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                *image.getData(x, y) = uint8_t(c.fill < 0 ? rng() : uint32_t(c.fill));
        const Circle found = Detect(image);
        EXPECT_GE(found.confidence, 0.2);
        EXPECT_LE(found.confidence, 0.9999);
        EXPECT_TRUE(std::isfinite(found.radius));
    }
    // The half diagonal of a side too small to analyse, in 64 bits.
    EXPECT_EQ(Detect(ZImage(5, 5, GFL_GREY, 8, true)).radius, 3);
}
}  // namespace
