/*
 * Checks the six grey conversions, from three- and four-element pixels of 8-bit, 16-bit and float
 * data, against reference formulas and a few literal values. Known colours and random images go
 * through one helper that runs a conversion in the processor variants, compares the whole
 * destination buffers and returns the baseline's image for the per-pixel checks. Two further tests
 * pin down how row steps are interpreted and which error wins when several arguments are bad.
 */
#include "PixelTestImage.h"
#include "VariantHelpers.h"
#include "primitives/Primitives.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>

namespace {

// The grey value of one pixel by the stated rules.
uint8_t Grey(uint8_t c0, uint8_t c1, uint8_t c2)
{
    // The weights add up to 4096, so white stays 255 and no clamp is needed; 2048 is half a unit,
    // which turns the shift into rounding to nearest. For 100, 150, 200 the sum is 122500 + 360600
    // + 93400 + 2048 = 578548, which shifts down to 141.
    return uint8_t((c0 * 1225u + c1 * 2404u + c2 * 467u + 2048u) >> 12);
}
uint16_t Grey(uint16_t c0, uint16_t c1, uint16_t c2)
{
    // The rounding half joins the first product, before the other two, and the cast then
    // truncates. Keep the order: float additions are not associative and the random test demands
    // exact results. Full red gives about 19594.97 + 0.5, hence 19595.
    return uint16_t(int32_t(((float(c0) * 0.299f + 0.5f) + float(c1) * 0.587f) + float(c2) * 0.114f));
}
float Grey(float c0, float c1, float c2)
{
    // Neither rounded nor clamped. The grouping is part of the rule, because results are compared
    // bit for bit.
    return (0.299f * c0 + 0.587f * c1) + 0.114f * c2;
}

template <typename T>
using GreyFn = PrimitiveStatus (*)(const T*, int32_t, T*, int32_t, ImageSize);

// Pairs a conversion with the distance in elements between source pixels, so one checker serves
// both layouts.
template <typename T>
struct GreyMember
{
    int stride;
    GreyFn<T> fn;
};

const GreyMember<uint8_t> grey8u[] = {{3, RgbToGrey8uC3}, {4, RgbToGrey8uC4}};
const GreyMember<uint16_t> grey16u[] = {{3, RgbToGrey16uC3}, {4, RgbToGrey16uC4}};
const GreyMember<float> grey32f[] = {{3, RgbToGrey32fC3}, {4, RgbToGrey32fC4}};

// Runs fn on src in every variant (same bytes everywhere, nothing written
// outside the region) and returns the baseline's destination.
template <typename T>
PixelTestImage<T> GreyEveryVariant(GreyFn<T> fn, const PixelTestImage<T>& src, ImageSize size, int dstPad, int dstOffset)
{
    // The runs start from copies of this one image, so bytes outside the region agree too and
    // whole buffers can be compared.
    const PixelTestImage<T> dstInit(size.width, size.height, dstPad, dstOffset);
    PixelTestImage<T> result = dstInit;
    ExpectSameBytesInEveryVariant([&](int v) {
        PixelTestImage<T> dst = dstInit;
        EXPECT_EQ(fn(src.data(), src.step(), dst.data(), dst.step(), size), StatusNoError);
        EXPECT_TRUE(dst.OutsideIntact());
        // Keeping the baseline's image is enough for value checks: the byte comparison carries
        // them over to the other variants.
        if (v == CpuVariantBaseline)
            result = dst;
        return dst.bytes();
    });
    return result;
}

// Each pixel repeated enough times to reach the vector paths and their tails.
template <typename T>
void ExpectGreyOfPixels(const GreyMember<T>& m, const std::vector<std::array<T, 3>>& pixels, const std::vector<T>& want)
{
    // Six colours make a row of 114 pixels. Dividing x by 19 finds the colour again: positions 19
    // to 37 belong to the second one.
    const int copies = 19;
    const int width = int(pixels.size()) * copies;
    PixelTestImage<T> src(width * m.stride, 1);
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c)
            src.set(0, x * m.stride + c, pixels[x / copies][c]);
        // The fourth element differs from pixel to pixel, so letting it leak into the sum would
        // disturb the expected values.
        if (m.stride == 4)
            src.set(0, x * 4 + 3, T(x * 7 + 3));
    }
    const PixelTestImage<T> dst = GreyEveryVariant(m.fn, src, ImageSize{width, 1}, 0, 0);
    for (int x = 0; x < width; ++x)
        EXPECT_EQ(dst.get(0, x), want[x / copies]) << "stride " << m.stride << " pixel " << x / copies;
}

TEST(RgbToGreyTest, KnownColours)
{
    for (const auto& m : grey8u)
        ExpectGreyOfPixels<uint8_t>(m, {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {100, 150, 200}, {0, 0, 0}},
                                    {255, 76, 150, 29, 141, 0});
    for (const auto& m : grey16u)
        ExpectGreyOfPixels<uint16_t>(m,
                                     {{65535, 65535, 65535}, {65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}, {0, 0, 0}},
                                     {65535, 19595, 38469, 7471, 0});
    for (const auto& m : grey32f)
        ExpectGreyOfPixels<float>(m, {{1.0f, 1.0f, 1.0f}, {0.5f, 0.25f, 1.0f}}, {1.0f, Grey(0.5f, 0.25f, 1.0f)});
    // The float expectation above comes from Grey itself; this ties that formula to a hand
    // calculation, 0.1495 + 0.14675 + 0.114.
    EXPECT_NEAR(Grey(0.5f, 0.25f, 1.0f), 0.41025f, 0.000005f);
}

// Random images of random sizes with padded, offset rows against the rules,
// with the fourth channel of C4 sources changed between two runs.
template <typename T, class Gen>
void ExpectGreyOfRandomImages(const GreyMember<T>& m, Gen gen, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 25; ++trial) {
        const ImageSize size{1 + int(rng() % 70), 1 + int(rng() % 4)};
        PixelTestImage<T> src(size.width * m.stride, size.height, int(rng() % 7), int(rng() % 4));
        src.Fill([&](int, int) { return gen(rng); });
        const int dstPad = int(rng() % 7), dstOffset = int(rng() % 4);
        const PixelTestImage<T> dst = GreyEveryVariant(m.fn, src, size, dstPad, dstOffset);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const T want = Grey(src.get(y, x * m.stride), src.get(y, x * m.stride + 1), src.get(y, x * m.stride + 2));
                const T got = dst.get(y, x);
                // Compared as bytes because the float sources can contain NaN, which never equals
                // itself, and because == would accept -0 for +0.
                ASSERT_EQ(std::memcmp(&got, &want, sizeof(T)), 0) << "stride " << m.stride << " at " << x << "," << y;
            }
        if (m.stride == 4) {
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    src.set(y, x * 4 + 3, gen(rng));
            // The same padding and offset are needed here, since the buffers are compared whole,
            // including the bytes around the pixels.
            const PixelTestImage<T> again = GreyEveryVariant(m.fn, src, size, dstPad, dstOffset);
            EXPECT_TRUE(again.bytes() == dst.bytes()) << "the fourth channel changed the result";
        }
    }
}

TEST(RgbToGreyTest, RandomImagesFollowTheRulesInEveryVariant)
{
    for (const auto& m : grey8u)
        ExpectGreyOfRandomImages<uint8_t>(m, [](std::mt19937& r) { return uint8_t(r()); }, 1);
    for (const auto& m : grey16u)
        ExpectGreyOfRandomImages<uint16_t>(m, [](std::mt19937& r) { return uint16_t(r()); }, 2);
    for (const auto& m : grey32f)
        ExpectGreyOfRandomImages<float>(
            m,
            [](std::mt19937& r) {
                // About one value in eight is an arbitrary bit pattern, which may be a NaN, an
                // infinity or a denormal; the others lie between -10 and 10 in steps of 0.001.
                return r() % 8 == 0 ? BitsToFloat(uint32_t(r())) : float(int(r() % 20001) - 10000) / 1000.0f;
            },
            3);
}

TEST(RgbToGreyTest, StepsDropTheirRemainderAndAreNotTested)
{
    // A 16-bit source step one byte longer than the rows works as the rows' length.
    const int width = 21;
    std::vector<uint16_t> src(width * 3 * 2);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint16_t(i * 997);
    ForEachVariant([&](int) {
        std::vector<uint16_t> odd(width * 2), even(width * 2);
        // Steps are in bytes: 127 for the source and 43 for the destination halve to 63 and 21
        // elements, the exact row lengths. Rounding up instead would shift the second row by one
        // element.
        ASSERT_EQ(RgbToGrey16uC3(src.data(), width * 6 + 1, odd.data(), width * 2 + 1, ImageSize{width, 2}), StatusNoError);
        ASSERT_EQ(RgbToGrey16uC3(src.data(), width * 6, even.data(), width * 2, ImageSize{width, 2}), StatusNoError);
        EXPECT_TRUE(odd == even);
        // A zero step reads the same row again.
        std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60};
        uint8_t grey[4] = {};
        // The source holds a single row of two pixels, so both destination rows must come from it.
        ASSERT_EQ(RgbToGrey8uC3(rgb.data(), 0, grey, 2, ImageSize{2, 2}), StatusNoError);
        EXPECT_EQ(grey[0], Grey(uint8_t(10), uint8_t(20), uint8_t(30)));
        EXPECT_EQ(grey[2], grey[0]);
        EXPECT_EQ(grey[3], grey[1]);
    });
}

TEST(RgbToGreyTest, ChecksNullBeforeSize)
{
    using Any = std::function<PrimitiveStatus(const void*, void*, ImageSize)>;
    // The lambdas give six differently typed functions one signature. The casts to wider element
    // types rely on the 16-byte alignment of the buffers below.
    const Any entries[] = {
        [](const void* s, void* d, ImageSize z) { return RgbToGrey8uC3(static_cast<const uint8_t*>(s), 16, static_cast<uint8_t*>(d), 16, z); },
        [](const void* s, void* d, ImageSize z) { return RgbToGrey8uC4(static_cast<const uint8_t*>(s), 16, static_cast<uint8_t*>(d), 16, z); },
        [](const void* s, void* d, ImageSize z) { return RgbToGrey16uC3(static_cast<const uint16_t*>(s), 16, static_cast<uint16_t*>(d), 16, z); },
        [](const void* s, void* d, ImageSize z) { return RgbToGrey16uC4(static_cast<const uint16_t*>(s), 16, static_cast<uint16_t*>(d), 16, z); },
        [](const void* s, void* d, ImageSize z) { return RgbToGrey32fC3(static_cast<const float*>(s), 16, static_cast<float*>(d), 16, z); },
        [](const void* s, void* d, ImageSize z) { return RgbToGrey32fC4(static_cast<const float*>(s), 16, static_cast<float*>(d), 16, z); },
    };
    alignas(16) uint8_t src[64] = {};
    alignas(16) uint8_t dst[64];
    std::memset(dst, 0x5a, sizeof dst);
    for (const Any& e : entries) {
        ForEachVariant([&](int) {
            EXPECT_EQ(e(src, nullptr, ImageSize{1, 1}), StatusNullPointerError);
            // Both arguments are bad here, a null source and an empty size; the null error must
            // win.
            EXPECT_EQ(e(nullptr, dst, ImageSize{0, 0}), StatusNullPointerError);
            EXPECT_EQ(e(src, dst, ImageSize{1, 0}), StatusSizeError);
            EXPECT_EQ(e(src, dst, ImageSize{-1, 1}), StatusSizeError);
            // A rejected call must leave the destination as it was filled.
            for (uint8_t b : dst)
                ASSERT_EQ(b, 0x5a);
        });
    }
}

} // namespace
