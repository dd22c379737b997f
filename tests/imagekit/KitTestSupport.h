// Helpers shared by the kit's tests: owned records, fixtures, pattern pictures
// and pixel access; the file helpers come from TestFiles.h.
#pragma once

#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"
#include "imagekit/PixelConvert.h"
#include "imagekit/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kittest
{
using namespace testfiles;

struct BitmapDeleter
{
    void operator()(GflBitmap* b) const { FreeBitmap(b); }
};
using BitmapPtr = std::unique_ptr<GflBitmap, BitmapDeleter>;

inline std::string DataFile(const char* name)
{
    return std::string(IMAGEKIT_TEST_DATA) + "/" + name;
}

// A new record, rows unpadded unless align says otherwise.
inline BitmapPtr NewPicture(GflBitmapType type, int width, int height, int bits, int align = 1)
{
    GflBitmap* b = nullptr;
    EXPECT_EQ(imagekit::NewBitmap(type, width, height, bits, align, true, &b), GFL_NO_ERROR);
    return BitmapPtr(b);
}

// Sample c of pixel (x, y) as a double on the 0..1 scale (raw float for 32 bits).
inline double Sample(const GflBitmap& b, int x, int y, int c)
{
    const uint8_t* p = b.Data + size_t(y) * b.BytesPerLine + size_t(x) * b.BytesPerPixel;
    switch (b.BitsPerComponent)
    {
    case 8:
        return p[c] / 255.0;
    case 16:
    {
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v / 65535.0;
    }
    default:
    {
        float v;
        std::memcpy(&v, p + 4 * c, 4);
        return v;
    }
    }
}

inline uint32_t RawSample(const GflBitmap& b, int x, int y, int c)
{
    const uint8_t* p = b.Data + size_t(y) * b.BytesPerLine + size_t(x) * b.BytesPerPixel;
    if (b.BitsPerComponent == 8)
        return p[c];
    if (b.BitsPerComponent == 16)
    {
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p + 4 * c, 4);
    return v;
}

// Fills every sample with a smooth pattern (JPEG-friendly) plus, when noisy,
// a hash that makes every byte matter.
inline void FillPattern(GflBitmap& b, bool noisy)
{
    const int n = b.ComponentsPerPixel;
    for (int y = 0; y < b.Height; ++y)
    {
        uint8_t* row = b.Data + size_t(y) * b.BytesPerLine;
        for (int x = 0; x < b.Width; ++x)
            for (int c = 0; c < n; ++c)
            {
                const double smooth = 0.5 + 0.4 * std::sin(0.05 * x + 0.9 * c) * std::cos(0.07 * y);
                const uint32_t hash = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ (uint32_t(c) * 977u);
                const size_t i = size_t(x) * n + c;
                switch (b.BitsPerComponent)
                {
                case 8:
                    row[i] = noisy ? uint8_t(hash >> 7) : uint8_t(smooth * 255 + 0.5);
                    break;
                case 16:
                {
                    const uint16_t v = noisy ? uint16_t(hash >> 3) : uint16_t(smooth * 65535 + 0.5);
                    std::memcpy(row + 2 * i, &v, 2);
                    break;
                }
                default:
                {
                    const float v = noisy ? float(hash % 100000) / 1000.0f - 20.0f : float(smooth);
                    std::memcpy(row + 4 * i, &v, 4);
                    break;
                }
                }
            }
    }
}

// Same size, type and depth, and the same bytes in every row (padding aside).
inline ::testing::AssertionResult SamePixels(const GflBitmap& a, const GflBitmap& b)
{
    if (a.Width != b.Width || a.Height != b.Height || a.Type != b.Type || a.BitsPerComponent != b.BitsPerComponent)
        return ::testing::AssertionFailure()
               << a.Width << "x" << a.Height << " type " << a.Type << " bits " << a.BitsPerComponent << " vs "
               << b.Width << "x" << b.Height << " type " << b.Type << " bits " << b.BitsPerComponent;
    const size_t used = size_t(a.Width) * a.BytesPerPixel;
    for (int y = 0; y < a.Height; ++y)
        if (std::memcmp(a.Data + size_t(y) * a.BytesPerLine, b.Data + size_t(y) * b.BytesPerLine, used) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

inline GflLoadParams LoadParams(uint32_t flags = 0)
{
    GflLoadParams p;
    DefaultLoadParams(&p);
    p.Flags |= flags;
    return p;
}

// A thumbnail's code in a box of the given size, default parameters.
inline GflError Thumbnail(const std::string& path, int box)
{
    GflBitmap* b = nullptr;
    const GflError e = LoadThumbnail(path.c_str(), box, box, &b, nullptr, nullptr);
    FreeBitmap(b);
    return e;
}

// The code of the thumbnail the picture probe asks for: 96 x 96, RGBA,
// metadata and an embedded thumbnail allowed.
inline GflError ProbeThumbnail(const std::string& path)
{
    GflLoadParams params = LoadParams(0x6430);
    params.ColorModel = GFL_RGBA;
    GflBitmap* b = nullptr;
    const GflError e = LoadThumbnail(path.c_str(), 96, 96, &b, &params, nullptr);
    FreeBitmap(b);
    return e;
}

inline BitmapPtr Load(const std::string& path, uint32_t flags = 0, GflFileInformation* info = nullptr)
{
    const GflLoadParams p = LoadParams(flags);
    GflBitmap* b = nullptr;
    GflFileInformation local;
    const GflError e = LoadBitmap(path.c_str(), &b, &p, info ? info : &local);
    EXPECT_EQ(e, GFL_NO_ERROR) << path << ": " << ErrorCodeName(e);
    return BitmapPtr(b);
}

inline GflError Save(const std::string& path, const GflBitmap& b, const char* format, int quality = -1,
                     int compression = -1)
{
    GflSaveParams p;
    DefaultSaveParams(&p);
    p.FormatIndex = FormatIndexByName(format);
    if (quality >= 0)
        p.Quality = int16_t(quality);
    if (compression >= 0)
        p.Compression = uint16_t(compression);
    return SaveBitmap(path.c_str(), &b, &p);
}
}  // namespace kittest
