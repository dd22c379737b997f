// Helpers of the cache tests: one cache per test, descriptions probed from
// pictures written in a scratch folder, and pixel checks.
#pragma once

#include "ImageFilesTestSupport.h"

#include "core/CaughtException.h"
#include "imagefiles/ImageDef.h"
#include "imagefiles/ImageDefCache2.h"
#include "ZImage/ZImage.h"

#include <cstdlib>
#include <memory>

namespace filestest
{
// A probe returns a description that the caller then owns through a unique_ptr. A refused picture
// is recorded as a non-fatal failure and the test runs on, so callers check the pointer before
// using it. NearColour samples pixels through ColourAt, which puts 8-bit and 16-bit pictures on
// one scale. Each fixture object holds its own cache, and its helpers query that cache by
// description, size and depth flag.
inline std::unique_ptr<ImageDef> ProbeFile(const std::string& path)
{
    ImageDef* d = nullptr;
    EXPECT_TRUE(ImageDef::IsAPicture(Q(path), &d)) << path;
    return std::unique_ptr<ImageDef>(d);
}

// The first pixel's first three components on the 8-bit scale.
inline std::array<int, 3> ColourAt(const ZImage& image, int x, int y)
{
    const uint8_t* p = image.getData(x, y);
    std::array<int, 3> c{};
    // Dividing a 16-bit component by 257 maps 65535 to exactly 255 and 257 to 1.
    for (int i = 0; i < 3; ++i)
        c[i] = image.getNDepth() == 16 ? reinterpret_cast<const uint16_t*>(p)[i] / 257 : p[i];
    return c;
}

inline ::testing::AssertionResult NearColour(const ZImage& image, int r, int g, int b, int tolerance = 6)
{
    // Two opposite corners and the centre: for 40 x 30 these are (0, 0), (20, 15) and (39, 29).
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {image.getNCols() / 2, image.getNRows() / 2},
                               {image.getNCols() - 1, image.getNRows() - 1}})
    {
        const auto c = ColourAt(image, x, y);
        if (std::abs(c[0] - r) > tolerance || std::abs(c[1] - g) > tolerance || std::abs(c[2] - b) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is " << c[0] << "," << c[1] << "," << c[2] << ", wanted "
                   << r << "," << g << "," << b;
    }
    return ::testing::AssertionSuccess();
}

class CacheFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { imagefiles::SetDatabaseFolderForTests(QStringLiteral(IMAGEFILES_RESOURCES)); }
    // The switch is static, so a test that sets it would otherwise affect the next one.
    void TearDown() override { ImageDef::FailHighResThumbnailForTests(false); }

    std::string dir = TempFolder().string();
    std::unique_ptr<ImageDefCache2> cache = std::make_unique<ImageDefCache2>();

    bool Loaded(ImageDef& d, int cols, int rows, bool keepDepth)
    {
        return cache->IsLoaded(&d, cols, rows, keepDepth);
    }
    int LockCount(ImageDef& d, int cols, int rows, bool keepDepth)
    {
        bool loaded = false;
        // Stays -1 if VersionState writes no count, which keeps that case apart from a count of
        // zero.
        int count = -1;
        cache->VersionState(&d, cols, rows, keepDepth, &loaded, &count);
        return count;
    }
};
}  // namespace filestest
