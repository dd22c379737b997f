// Pictures for the sampling and remap tests.
#pragma once

#include "ZImage/ZImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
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

// How two 8-bit RGB pictures of one size differ, over the given rows (all when empty).
struct Difference
{
    int largest = 0;       // largest difference of one component
    int64_t differing = 0; // components that differ
    int64_t total = 0;     // components compared
};

inline Difference Compare(const ZImage& expected, const ZImage& actual, const std::vector<int>& rows = {})
{
    Difference d;
    std::vector<int> all;
    if (rows.empty())
        for (int y = 0; y < expected.height(); ++y)
            all.push_back(y);
    for (int y : rows.empty() ? all : rows) {
        const uint8_t* a = expected.getData(0, y);
        const uint8_t* b = actual.getData(0, y);
        for (int k = 0; k < 3 * expected.width(); ++k) {
            const int diff = std::abs(int(a[k]) - int(b[k]));
            d.largest = std::max(d.largest, diff);
            d.differing += diff != 0;
            ++d.total;
        }
    }
    return d;
}

// Do's promise for the fast path (bilinear 8-bit views without distortion): at most
// one level per component, at no more than 0.1% of the components.
inline ::testing::AssertionResult WithinFastContract(const Difference& d)
{
    if (d.largest <= 1 && d.differing * 1000 <= d.total)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "largest difference " << d.largest << ", " << d.differing << " of "
                                         << d.total << " components differ";
}

// Components from a hash of the position: detail at every pixel, the hardest case
// for positions that round apart.
inline ZImage HashedSource(int width, int height, uint16_t type, uint32_t seed)
{
    ZImage image(width, height, type, 8, false);
    const int n = image.bytesPerPixel();
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image.getData(0, y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < n; ++c) {
                uint32_t h = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 2246822519u) ^ (uint32_t(c + seed) * 3266489917u);
                h ^= h >> 15;
                h *= 2246822519u;
                h ^= h >> 13;
                p[n * x + c] = uint8_t(h);
            }
    }
    return image;
}

} // namespace remaptest
