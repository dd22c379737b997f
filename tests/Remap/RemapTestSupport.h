// Pictures for the sampling and remap tests.
#pragma once

#include "ZImage/ZImage.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>

namespace remaptest {

template <typename T>
int BitsOf()
{
    return std::is_same<T, float>::value ? 32 : 8 * static_cast<int>(sizeof(T));
}

template <typename T>
float ScaleOf()
{
    if (std::is_same<T, unsigned char>::value)
        return static_cast<float>(1.0 / 255.0);
    if (std::is_same<T, unsigned short>::value)
        return static_cast<float>(1.0 / 65535.0);
    return 1.0f;
}

template <typename T>
T Component(const ZImage& image, int x, int y, int c)
{
    T v;
    std::memcpy(&v, image.getData(x, y) + c * sizeof(T), sizeof(T));
    return v;
}

template <typename T>
void SetComponent(ZImage& image, int x, int y, int c, T v)
{
    std::memcpy(image.getData(x, y) + c * sizeof(T), &v, sizeof(T));
}

// Random components over the type's range (0 .. 1 for float).
template <typename T>
void FillRandom(ZImage& image, uint32_t seed)
{
    std::mt19937 rng(seed);
    const int n = image.componentsPerPixel();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < n; ++c) {
                T v;
                if (std::is_same<T, float>::value)
                    v = static_cast<T>(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng));
                else
                    v = static_cast<T>(rng() % (1u << (8 * sizeof(T))));
                SetComponent<T>(image, x, y, c, v);
            }
}

// image with each pixel (x, y) taken from source pixel (pick(x), pickRow(y)).
template <typename T, typename Column, typename Row>
void FillFrom(ZImage& image, const ZImage& source, Column pick, Row pickRow)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            std::memcpy(image.getData(x, y), source.getData(pick(x), pickRow(y)), source.bytesPerPixel());
}

} // namespace remaptest
