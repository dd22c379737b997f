// The panorama's size and view rules at picture sizes no fixture file can
// reach. The tall 8000 x 300000 rows overflow 32-bit products; the sanitizer
// run checks that they stay defined.
#include "model/PanoGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PanoGeometry;

TEST(PanoGeometry, DefaultFaceWidth)
{
    struct Case { int W, H; bool full; int expected; };
    const Case cases[] = {
        {9000, 5000, false, 7200},    // 8000 x 5000 / 9000 = 4444 > 4000: 9000 x 4000 / 5000
        {20000, 10000, false, 8000},  // exactly 4000 high keeps 8000
        {4000, 1000, false, 4000},    // narrower than 8000 stays
        {8000, 300000, false, 106},   // w x H = 2.4e9 overflows 32 bits
        {10000, 5000, true, 1024},
        {100, 50, true, 1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultFaceWidth(c.W, c.H, c.full), c.expected) << c.W << " x " << c.H;
}

TEST(PanoGeometry, MaximumAndBoundedFaceWidth)
{
    EXPECT_EQ(maximumFaceSize(10000, 2000, false), 31622);  // floor(sqrt(1e9))
    EXPECT_EQ(maximumFaceSize(8000, 300000, false), 2309);  // floor(sqrt(5333333.3))
    EXPECT_EQ(maximumFaceSize(10000, 2000, true), 5000);
    EXPECT_EQ(maximumFaceSize(200, 100, true), 5000);

    EXPECT_EQ(boundedFaceWidth(100, 5000), 128);
    EXPECT_EQ(boundedFaceWidth(100, 50), 128);  // 128 whatever the maximum
    EXPECT_EQ(boundedFaceWidth(128, 5000), 128);
    EXPECT_EQ(boundedFaceWidth(6000, 5000), 5000);
    EXPECT_EQ(boundedFaceWidth(3000, 5000), 3000);
}

TEST(PanoGeometry, OptimalFaceWidth)
{
    EXPECT_EQ(optimalFaceWidth(10000, 100, true), 3184);  // 10000 / pi + 1
    EXPECT_EQ(optimalFaceWidth(10000, 100, false), 10000);
    EXPECT_EQ(optimalFaceWidth(10000, 50, false), 5000);
    // W x percent = 3e9 overflows 32 bits.
    EXPECT_EQ(optimalFaceWidth(30000000, 100, false), 30000000);

    // A full sphere 10000 wide: optimum 3184, within the maximum, then the
    // default 1024 lowers it.
    const int optimum = boundedFaceWidth(optimalFaceWidth(10000, 100, true), maximumFaceSize(10000, 5000, true));
    EXPECT_EQ(optimum, 3184);
    EXPECT_LT(defaultFaceWidth(10000, 5000, true), optimum);
}

TEST(PanoGeometry, Sizes)
{
    EXPECT_EQ(fittedSize(8000, 4000, QSize(600, 300)), QSize(600, 300));
    EXPECT_EQ(fittedSize(4000, 3000, QSize(600, 300)), QSize(400, 300));
    EXPECT_EQ(fittedSize(9000, 1000, QSize(600, 300)), QSize(600, 66));
    EXPECT_EQ(fittedSize(8000, 300000, QSize(600, 300)), QSize(8, 300));
    // W x box height = 3e9 overflows 32 bits.
    EXPECT_EQ(fittedSize(3000000, 1000, QSize(30000, 1000)), QSize(30000, 10));

    EXPECT_EQ(sizeForWidth(4000, 3000, 800), QSize(800, 600));
    EXPECT_EQ(sizeForWidth(8000, 300000, 8000), QSize(8000, 300000));  // H x w = 2.4e9

    EXPECT_EQ(previewSize(4000, 3000, 800), QSize(800, 600));
    EXPECT_EQ(previewSize(3000, 4000, 800), QSize(600, 800));
    EXPECT_EQ(previewSize(4000, 4000, 800), QSize(800, 800));
    // 8000 x 2879 / 300000 = 76.77 in single precision, then 300000 x 76 / 8000.
    EXPECT_EQ(previewSize(8000, 300000, 2879), QSize(76, 2850));
    // W x size = 2.9e9 overflows 32 bits.
    EXPECT_EQ(previewSize(1000000, 2000000, 2879), QSize(1439, 2878));
}

TEST(PanoGeometry, ClampView)
{
    struct Case
    {
        Extent extent;
        double aspect;
        double yaw, pitch, fov;
        double yawOut, pitchOut, fovOut;
    };
    const Case cases[] = {
        // Field to the vertical extent, pitch up to the window's bottom, yaw
        // back inside the right edge.
        {{100, 50, 10}, 1, 40, 0, 90, 25, 10, 50},
        // A full sphere leaves everything, yaw 400 included.
        {{360, 180, 0}, 1, 40, 80, 150, 40, 80, 150},
        {{360, 180, 0}, 1, 400, 0, 90, 400, 0, 90},
        // Full horizontally: yaw never wraps, pitch is clamped.
        {{360, 90, 0}, 1, 400, 40, 60, 400, 15, 60},
        // A view touching both edges stays (strict comparisons).
        {{100, 50, 0}, 1, 25, 0, 50, 25, 0, 50},
        {{100, 50, 0}, 1, -25, -0, 50, -25, 0, 50},
        // Aspect 2: the horizontal half-width is fov, not fov / 2.
        {{100, 50, 0}, 2, 40, 0, 40, 10, 0, 40},
        // Aspect 4: the field shrinks to HFov / aspect.
        {{100, 50, 0}, 4, 0, 0, 40, 0, 0, 25},
        // Pitch down to the window's top.
        {{100, 50, 10}, 1, 0, 40, 20, 0, 25, 20},
    };
    for (const Case& c : cases)
    {
        double yaw = c.yaw, pitch = c.pitch, fov = c.fov;
        clampView(c.extent, yaw, pitch, fov, c.aspect);
        EXPECT_DOUBLE_EQ(yaw, c.yawOut) << c.extent.hfov << " " << c.extent.vfov << " aspect " << c.aspect;
        EXPECT_DOUBLE_EQ(pitch, c.pitchOut) << c.extent.hfov << " " << c.extent.vfov << " aspect " << c.aspect;
        EXPECT_DOUBLE_EQ(fov, c.fovOut) << c.extent.hfov << " " << c.extent.vfov << " aspect " << c.aspect;
    }
}

TEST(PanoGeometry, CheckedExtent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double h, v, p; double hOut, vOut, pOut; };
    const Case cases[] = {
        {120, 60, 0, 120, 60, 0},
        {360, 180, -10, 360, 180, -10},
        {400, -60, 0, 360, 180, 0},
        {0, 0, 0, 360, 180, 0},
        {-1e-300, 180.0000001, 0, 360, 180, 0},
        {nan, inf, nan, 360, 180, 0},
        {-inf, nan, inf, 360, 180, 0},
        {90, 45, 250, 90, 45, 180},
        {90, 45, -250, 90, 45, -180},
        {1e-9, 1e-9, 180, 1e-9, 1e-9, 180},
    };
    for (const Case& c : cases)
    {
        const Extent e = checkedExtent(c.h, c.v, c.p);
        EXPECT_EQ(e.hfov, c.hOut) << c.h << " " << c.v << " " << c.p;
        EXPECT_EQ(e.vfov, c.vOut) << c.h << " " << c.v << " " << c.p;
        EXPECT_EQ(e.phi, c.pOut) << c.h << " " << c.v << " " << c.p;
    }
}

TEST(PanoGeometry, FullSphereIsExact)
{
    EXPECT_TRUE(isFullSphere(360.0, 180.0));
    EXPECT_FALSE(isFullSphere(360.0, 179.99999999999997));
    EXPECT_FALSE(isFullSphere(359.99999999999994, 180.0));
}
