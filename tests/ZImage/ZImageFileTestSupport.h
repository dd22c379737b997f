// Helpers of the container's file tests: scratch folders, file bytes and
// pictures with a recognisable pattern.
#pragma once

#include "ZImage/ZImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace zimagetest
{
// A new, empty folder under the test's temporary folder.
inline std::filesystem::path NewFolder()
{
    static int counter = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zimage-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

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

// Whether both images have the same size, type, depth and pixel bytes (rows
// compared through their own strides).
inline bool SamePixels(const ZImage& a, const ZImage& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type() ||
        a.bitsPerComponent() != b.bitsPerComponent())
        return false;
    const size_t used = size_t(a.width()) * a.bytesPerPixel();
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.getData(0, y), b.getData(0, y), used) != 0)
            return false;
    return true;
}
}  // namespace zimagetest
