/*
 * Checks the cross-shaped median filter and the vertical Sobel filter on 16-bit images against
 * simple references. Plane supplies a source whose margin holds the neighbours that the filters
 * and the references read outside the region, with no spare memory beyond it. The references are
 * computed once per image, and the filter then runs in each variant and must give exactly the same
 * values. Further tests cover the order of the argument checks, saturation, and a working buffer
 * that is too large.
 */
#include "VariantHelpers.h"
#include "primitives/Primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A plane of (width + 2 m) x (height + 2 m) int16 values allocated to the
// exact size, the region m pixels in from every side.
struct Plane
{
    // The margin must cover the reach of the filter: 1 for mask 33 and for Sobel, 2 for mask 55.
    int32_t width, height, margin;
    std::vector<int16_t> values;
    Plane(int32_t w, int32_t h, int32_t m) : width(w), height(h), margin(m), values(size_t((w + 2 * m) * (h + 2 * m))) {}
    // Counts values, while Step counts bytes as the filters expect; mixing them up is off by a
    // factor of two.
    int32_t Stride() const { return width + 2 * margin; }
    int32_t Step() const { return Stride() * 2; }
    // Coordinates are relative to the region and may run from -margin to width + margin - 1, with
    // nothing checking them. With width 4 and margin 2 the stride is 8, and At(0, 0) is value 2 *
    // 8 + 2 = 18.
    int16_t& At(int32_t x, int32_t y) { return values[size_t((y + margin) * Stride() + x + margin)]; }
    int16_t* Region() { return &At(0, 0); }
};

// About one value in eight is the smallest int16_t and one in eight the largest, to exercise
// comparisons and saturation at the limits. The others use the upper 16 bits, apart from the low
// bits that made the choice.
void FillRandom(Plane& p, std::mt19937& rng)
{
    for (int16_t& v : p.values) {
        const uint32_t r = rng();
        v = r % 8 == 0 ? int16_t(-32768) : r % 8 == 1 ? int16_t(32767) : int16_t(r >> 16);
    }
}

// Takes the centre and its neighbours along the row and column, without diagonals: 5 values for
// mask 33 and 9 for mask 55. The count is odd, so the median is the element at index 2 or 4 after
// sorting.
int16_t ReferenceMedian(Plane& s, int32_t x, int32_t y, int32_t mask)
{
    std::vector<int> v;
    const int reach = mask == 33 ? 1 : 2;
    v.push_back(s.At(x, y));
    for (int k = 1; k <= reach; ++k) {
        v.push_back(s.At(x - k, y));
        v.push_back(s.At(x + k, y));
        v.push_back(s.At(x, y - k));
        v.push_back(s.At(x, y + k));
    }
    std::sort(v.begin(), v.end());
    return int16_t(v[v.size() / 2]);
}

TEST(MedianSobelTest, MediansEqualTheSortedCrossInEveryVariant)
{
    std::mt19937 rng(1113);
    for (int32_t mask : {33, 55})
        for (int32_t width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 31})
            for (int32_t height : {1, 3}) {
                SCOPED_TRACE("mask " + std::to_string(mask) + " " + std::to_string(width) + "x" +
                             std::to_string(height));
                const int32_t m = mask == 33 ? 1 : 2;
                Plane src(width, height, m);
                FillRandom(src, rng);
                std::vector<int16_t> expected(size_t(width * height));
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        expected[size_t(y * width + x)] = ReferenceMedian(src, x, y, mask);
                ForEachVariant([&](int) {
                    // The destination, exact size too, with its step padded.
                    std::vector<int16_t> dst(size_t((width + 3) * (height - 1) + width), 77);
                    // The destination step is in bytes and leaves three values of padding after
                    // each row but the last, where the buffer ends with the image.
                    ASSERT_EQ(MedianFilter16sC1(src.Region(), src.Step(), dst.data(), (width + 3) * 2,
                                                {width, height}, mask),
                              StatusNoError);
                    for (int32_t y = 0; y < height; ++y)
                        for (int32_t x = 0; x < width; ++x)
                            ASSERT_EQ(dst[size_t(y * (width + 3) + x)], expected[size_t(y * width + x)])
                                << x << "," << y;
                    // Leaves out the last row, whose padding is not allocated.
                    for (int32_t y = 0; y + 1 < height; ++y)
                        for (int32_t x = width; x < width + 3; ++x)
                            ASSERT_EQ(dst[size_t(y * (width + 3) + x)], 77) << "padding written";
                });
            }
}

TEST(MedianSobelTest, CrossMedianCasesAndDiagonals)
{
    // The cross sorts to -7, -3, 2, 5, 100, so the median is 2, and the centre value 100 is not
    // the answer.
    Plane s(1, 1, 1);
    s.At(0, -1) = 5;
    s.At(-1, 0) = -3;
    s.At(0, 0) = 100;
    s.At(1, 0) = -7;
    s.At(0, 1) = 2;
    int16_t out = 0;
    ForEachVariant([&](int) {
        s.At(-1, -1) = 0;
        ASSERT_EQ(MedianFilter16sC1(s.Region(), s.Step(), &out, 2, {1, 1}, 33), StatusNoError);
        EXPECT_EQ(out, 2);
        // A diagonal neighbour takes no part, even as an extreme.
        for (int16_t diagonal : {int16_t(-32768), int16_t(32767), int16_t(3)}) {
            s.At(-1, -1) = diagonal;
            ASSERT_EQ(MedianFilter16sC1(s.Region(), s.Step(), &out, 2, {1, 1}, 33), StatusNoError);
            EXPECT_EQ(out, 2);
        }
    });
}

// Cases with two faults show which check comes first: pointers, then size, then steps, then the
// mask. Sobel takes no mask, so the two pure mask cases succeed there.
TEST(MedianSobelTest, FilterChecksComeInOrderAndWriteNothing)
{
    Plane s(4, 4, 2);
    std::vector<int16_t> dst(16, 9);
    struct Case
    {
        const char* name;
        bool nullSrc, nullDst;
        ImageSize size;
        int32_t srcStep, dstStep, mask;
        PrimitiveStatus median, sobel;
    };
    const int32_t ok = s.Step();
    const Case cases[] = {
        {"null with width 0", true, false, {0, 4}, ok, 8, 35, StatusNullPointerError, StatusNullPointerError},
        {"null destination", false, true, {4, 4}, ok, 8, 33, StatusNullPointerError, StatusNullPointerError},
        {"width 0 before a bad step", false, false, {0, 4}, 0, 8, 35, StatusSizeError, StatusSizeError},
        {"height 0", false, false, {4, 0}, ok, 8, 33, StatusSizeError, StatusSizeError},
        {"source step 0 before the mask", false, false, {4, 4}, 0, 8, 35, StatusStepError, StatusStepError},
        {"destination step negative", false, false, {4, 4}, ok, -8, 33, StatusStepError, StatusStepError},
        {"mask 35", false, false, {4, 4}, ok, 8, 35, StatusMaskSizeError, StatusNoError},
        {"mask 0", false, false, {4, 4}, ok, 8, 0, StatusMaskSizeError, StatusNoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t* src = c.nullSrc ? nullptr : s.Region();
        int16_t* d = c.nullDst ? nullptr : dst.data();
        ForEachVariant([&](int) {
            std::fill(dst.begin(), dst.end(), int16_t(9));
            EXPECT_EQ(MedianFilter16sC1(src, c.srcStep, d, c.dstStep, c.size, c.mask), c.median);
            if (c.median != StatusNoError) {
                EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](int16_t v) { return v == 9; }));
            }
            // Filled again because a successful median run has overwritten the 9s.
            std::fill(dst.begin(), dst.end(), int16_t(9));
            EXPECT_EQ(SobelVertical16sC1(src, c.srcStep, d, c.dstStep, c.size), c.sobel);
            if (c.sobel != StatusNoError) {
                EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](int16_t v) { return v == 9; }));
            }
        });
    }
}

// Weights the row below and the row above by 1, 2, 1 and subtracts above from below. The
// difference can reach 4 x 32767 + 4 x 32768 = 262140, so it is formed in 64 bits and clamped to
// the int16_t range at the end.
int16_t ReferenceSobel(Plane& s, int32_t x, int32_t y)
{
    auto smooth = [&](int32_t r) {
        return int64_t(s.At(x - 1, r)) + 2 * int64_t(s.At(x, r)) + int64_t(s.At(x + 1, r));
    };
    return int16_t(std::min<int64_t>(std::max<int64_t>(smooth(y + 1) - smooth(y - 1), -32768), 32767));
}

TEST(MedianSobelTest, SobelEqualsTheWideReferenceInEveryVariant)
{
    std::mt19937 rng(1331);
    for (int32_t width : {1, 2, 7, 8, 9, 16, 35})
        for (int32_t height : {1, 2, 5}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            Plane src(width, height, 1);
            FillRandom(src, rng);
            std::vector<int16_t> expected;
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    expected.push_back(ReferenceSobel(src, x, y));
            ExpectSameBytesInEveryVariant([&](int) {
                std::vector<int16_t> dst(size_t(width * height));
                EXPECT_EQ(SobelVertical16sC1(src.Region(), src.Step(), dst.data(), width * 2, {width, height}),
                          StatusNoError);
                EXPECT_EQ(dst, expected);
                std::vector<uint8_t> bytes(dst.size() * 2);
                std::memcpy(bytes.data(), dst.data(), bytes.size());
                return bytes;
            });
        }
}

// The images vary along one direction, so the result is the same in each column. The vertical ramp
// gives 4 x 1 - 4 x (-1) = 8; in the horizontal ramp the rows above and below are equal and cancel
// to 0.
TEST(MedianSobelTest, SobelSaturatesAndDifferentiatesRamps)
{
    struct Case
    {
        const char* name;
        int16_t (*value)(int32_t x, int32_t r);
        int16_t expected;
    };
    const Case cases[] = {
        {"32767 below, -32768 above", [](int32_t, int32_t r) { return int16_t(r > 0 ? 32767 : r < 0 ? -32768 : 0); }, 32767},
        {"the reverse", [](int32_t, int32_t r) { return int16_t(r > 0 ? -32768 : r < 0 ? 32767 : 0); }, -32768},
        {"horizontal ramp", [](int32_t x, int32_t) { return int16_t(100 * x); }, 0},
        {"vertical ramp", [](int32_t, int32_t r) { return int16_t(r); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t width = 19;
        Plane s(width, 1, 1);
        for (int32_t r = -1; r <= 1; ++r)
            for (int32_t x = -1; x <= width; ++x)
                s.At(x, r) = c.value(x, r);
        ForEachVariant([&](int) {
            // None of the expected results is 1, so a value the filter skipped would be noticed.
            std::vector<int16_t> dst(width, 1);
            ASSERT_EQ(SobelVertical16sC1(s.Region(), s.Step(), dst.data(), width * 2, {width, 1}), StatusNoError);
            for (int16_t v : dst)
                EXPECT_EQ(v, c.expected);
        });
    }
}

TEST(MedianSobelTest, SobelWorkBeyondTheAllocatorsLimitIsRefusedUnread)
{
    // Three rows of 800,000,000 32-bit values pass the 32-bit limit: the
    // filter refuses before it reads the (tiny) buffers.
    std::vector<int16_t> tiny(4, 0), out(4, 5);
    ForEachVariant([&](int) {
        // The three rows would take 9,600,000,000 bytes. The 2-byte steps are far shorter than
        // such a row, yet the status is the memory error and not a step error.
        EXPECT_EQ(SobelVertical16sC1(tiny.data() + 2, 2, out.data(), 2, {800000000, 1}), StatusMemoryError);
        EXPECT_EQ(out, std::vector<int16_t>(4, 5));
    });
}

} // namespace
