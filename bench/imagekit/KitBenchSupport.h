// What the kit's benchmarks share: a smooth 8-bit RGB picture and the timed
// loop of a float load at the file's own depth.
#pragma once

#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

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
}  // namespace kitbench
