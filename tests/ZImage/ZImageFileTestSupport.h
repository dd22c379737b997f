// Helpers of the container's file tests: pictures with a recognisable
// pattern; the file helpers come from TestFiles.h.
#pragma once

#include "ZImage/ZImage.h"
#include "ZImageTestSupport.h"
#include "imagekit/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace zimagetest
{
using namespace testfiles;

// Smooth gradients with a little texture, so that lossy formats stay close;
// float components stay within 0 to 1.
inline void FillPattern(ZImage& image)
{
    const int w = image.width(), h = image.height(), n = image.componentsPerPixel();
    const int bits = image.bitsPerComponent();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < n; ++k)
            {
                const double v = (double(x) / w + double(y) / h + 0.3 * k) / 2.6 + ((x * 7 + y * 13 + k) % 5) / 400.0;
                uint8_t* p = image.getData(x, y) + k * (bits / 8);
                if (bits == 8)
                    *p = uint8_t(v * 255 + 0.5);
                else if (bits == 16)
                {
                    const uint16_t s = uint16_t(v * 65535 + 0.5);
                    std::memcpy(p, &s, 2);
                }
                else
                {
                    const float f = float(v);
                    std::memcpy(p, &f, 4);
                }
            }
}
}  // namespace zimagetest
