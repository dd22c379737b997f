// What the kit's benchmarks share: a smooth 8-bit RGB picture, the timed
// loop of a float load at the file's own depth, and libvips's thumbnail and
// whole load as anchors.
#pragma once

#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#if HAVE_VIPS
#include <vips/vips.h>
#endif

namespace kitbench
{
inline GflBitmap* Picture(int width, int height)
{
    GflBitmap* b = nullptr;
    imagekit::NewBitmap(GFL_RGB, width, height, 8, 1, false, &b);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = b->Data + size_t(y) * b->BytesPerLine + size_t(x) * 3;
            p[0] = uint8_t(127 + 120 * std::sin(x * 0.003));
            p[1] = uint8_t(127 + 120 * std::cos(y * 0.005));
            p[2] = uint8_t((x ^ y) & 0xFF);
        }
    return b;
}

// Loads path at its original depth every iteration; anything but 32-bit
// components is an error.
inline void TimeFloatLoad(benchmark::State& state, const std::string& path)
{
    GflLoadParams p;
    DefaultLoadParams(&p);
    p.Flags |= GFL_LOAD_ORIGINAL_DEPTH;
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        if (LoadBitmap(path.c_str(), &b, &p, nullptr) != GFL_NO_ERROR || b->BitsPerComponent != 32)
            state.SkipWithError("load failed");
        FreeBitmap(b);
    }
}
#if HAVE_VIPS
// Starts libvips once, its cache off; false (the run skipped) when it cannot.
inline bool StartVips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("bench") == 0;
    if (!started)
        state.SkipWithError("libvips did not start");
    vips_cache_set_max(0);
    return started;
}

// libvips's thumbnail of the file in a box of size x size, its pixels
// made; false (the run skipped) when it fails.
inline bool VipsThumbnail(benchmark::State& state, const std::string& path, int size = 96)
{
    VipsImage* thumb = nullptr;
    if (vips_thumbnail(path.c_str(), &thumb, size, nullptr) != 0)
    {
        state.SkipWithError("vips thumbnail failed");
        return false;
    }
    VipsImage* pixels = vips_image_copy_memory(thumb);
    benchmark::DoNotOptimize(vips_image_get_width(pixels));
    g_object_unref(pixels);
    g_object_unref(thumb);
    return true;
}

// libvips's whole load of the file into memory; false (the run skipped)
// when it fails.
inline bool VipsLoad(benchmark::State& state, const std::string& path)
{
    VipsImage* image = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    VipsImage* pixels = image ? vips_image_copy_memory(image) : nullptr;
    if (image)
        g_object_unref(image);
    if (!pixels)
    {
        state.SkipWithError("vips load failed");
        return false;
    }
    benchmark::DoNotOptimize(vips_image_get_width(pixels));
    g_object_unref(pixels);
    return true;
}
#endif
}  // namespace kitbench
