/*
 * Tests the conversions between 8-bit, 16-bit and float pixels against closed forms, tables of
 * edge values and each other. Most tests send a source image through a common signature, run the
 * conversion in every CPU variant on a fresh destination, and demand equal bytes and untouched
 * surroundings; the expected values are then checked on the baseline's result alone. Tests of
 * special values, kept alpha and argument errors call the functions directly inside each variant.
 * Steps are given in bytes and sizes in pixels throughout, so a row of n floats has a step of n *
 * 4.
 */
#include "PixelTestImage.h"
#include "VariantHelpers.h"
#include "primitives/Primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

// Common shape of a conversion once its extra arguments are bound: source, source step,
// destination, destination step, size. Functions with a hint, a rounding mode or a range are
// wrapped in a lambda that supplies it.
template <typename S, typename D>
using Call = std::function<PrimitiveStatus(const S*, int32_t, D*, int32_t, ImageSize)>;

// Row length used by the sweeps: a whole number of C1, C3 and C4 pixels.
constexpr int sweepRow = 768;

// An image of `count` or more elements, sweepRow per row, element e = value(e % count).
template <typename S, class F>
PixelTestImage<S> SweepImage(int count, int pad, int offset, F value)
{
    // Rounded up so that every value occurs. For 65536 values this gives 86 rows with 66048
    // elements, and the last 512 start again at value 0. For 256 values one row holds each value
    // three times.
    const int rows = (count + sweepRow - 1) / sweepRow;
    PixelTestImage<S> img(sweepRow, rows, pad, offset);
    img.Fill([&](int y, int i) { return value((y * sweepRow + i) % count); });
    return img;
}

// Runs call in every variant on a fresh copy of dstInit, expecting success, the
// same bytes everywhere and nothing written outside the region; returns the
// baseline's destination.
template <typename S, typename D>
PixelTestImage<D> RunEveryVariant(const Call<S, D>& call, const PixelTestImage<S>& src,
                                  const PixelTestImage<D>& dstInit, ImageSize size)
{
    // A starting value that the baseline's turn below replaces.
    PixelTestImage<D> result = dstInit;
    ExpectSameBytesInEveryVariant([&](int v) {
        // A new copy for each variant, so bytes left by an earlier variant can't hide an element
        // that this one failed to write.
        PixelTestImage<D> dst = dstInit;
        EXPECT_EQ(call(src.data(), src.step(), dst.data(), dst.step(), size), StatusNoError);
        EXPECT_TRUE(dst.OutsideIntact());
        if (v == CpuVariantBaseline)
            result = dst;
        // The bytes handed back are what is compared between the variants, which is why callers
        // need to check values in one result only.
        return dst.bytes();
    });
    return result;
}

// Converts a sweep image with the region covering whole rows of `channels`
// pixels, once with rows packed back to back and once with padded, offset rows.
template <typename S, typename D, class Check>
void Sweep(const Call<S, D>& call, int channels, int count, std::function<S(int)> value, Check check)
{
    for (int padded = 0; padded < 2; ++padded) {
        // The second pass shifts the start by one and pads the rows, by different amounts in
        // source and destination. Code that assumes aligned rows, or takes one step for both
        // images, fails there.
        const PixelTestImage<S> src = SweepImage<S>(count, padded ? 5 : 0, padded, value);
        const PixelTestImage<D> dstInit(sweepRow, src.height(), padded ? 3 : 0, padded ? 1 : 0);
        // The width counts pixels: 768, 256 or 192 for 1, 3 or 4 channels. The elements per row
        // stay at 768, so the value checks don't depend on the channel count.
        const ImageSize size{sweepRow / channels, src.height()};
        const PixelTestImage<D> dst = RunEveryVariant(call, src, dstInit, size);
        // Stops after five mismatches, as a wrong formula would otherwise report tens of
        // thousands.
        int failures = 0;
        for (int y = 0; y < src.height() && failures < 5; ++y)
            for (int i = 0; i < sweepRow && failures < 5; ++i)
                if (!check(src.get(y, i), dst.get(y, i))) {
                    ++failures;
                    ADD_FAILURE() << "channels " << channels << ", element " << y * sweepRow + i;
                }
    }
}

using ScaleDepth16uTo8uFn = PrimitiveStatus (*)(const uint16_t*, int32_t, uint8_t*, int32_t, ImageSize, int32_t);
using Convert16uTo32fFn = PrimitiveStatus (*)(const uint16_t*, int32_t, float*, int32_t, ImageSize);
using Convert32fTo16uFn = PrimitiveStatus (*)(const float*, int32_t, uint16_t*, int32_t, ImageSize, int32_t);
using ScaleDepth8uTo16uFn = PrimitiveStatus (*)(const uint8_t*, int32_t, uint16_t*, int32_t, ImageSize);
using RangeFrom8uFn = PrimitiveStatus (*)(const uint8_t*, int32_t, float*, int32_t, ImageSize, float, float);
using RangeTo8uFn = PrimitiveStatus (*)(const float*, int32_t, uint8_t*, int32_t, ImageSize, float, float);

// A function with its channel count. The tables below all hold 1, 3 and 4 channels in this order,
// and later tests use one index k across several tables, so the order must stay the same in all of
// them.
template <typename Fn>
struct Member
{
    int channels;
    Fn fn;
};

const Member<ScaleDepth16uTo8uFn> scale16uTo8u[] = {
    {1, ScaleDepth16uTo8uC1}, {3, ScaleDepth16uTo8uC3}, {4, ScaleDepth16uTo8uC4}};
const Member<Convert16uTo32fFn> convert16uTo32f[] = {
    {1, Convert16uTo32fC1}, {3, Convert16uTo32fC3}, {4, Convert16uTo32fC4}};
const Member<Convert32fTo16uFn> convert32fTo16u[] = {
    {1, Convert32fTo16uC1}, {3, Convert32fTo16uC3}, {4, Convert32fTo16uC4}};
const Member<ScaleDepth8uTo16uFn> scale8uTo16u[] = {
    {1, ScaleDepth8uTo16uC1}, {3, ScaleDepth8uTo16uC3}, {4, ScaleDepth8uTo16uC4}};
const Member<RangeFrom8uFn> scale8uTo32f[] = {
    {1, ScaleDepth8uTo32fC1}, {3, ScaleDepth8uTo32fC3}, {4, ScaleDepth8uTo32fC4}};
const Member<RangeTo8uFn> scale32fTo8u[] = {
    {1, ScaleDepth32fTo8uC1}, {3, ScaleDepth32fTo8uC3}, {4, ScaleDepth32fTo8uC4}};

TEST(ConvertDepthTest, SixteenToEightBitsMatchesTheClosedFormsForEveryValue)
{
    auto value = [](int e) { return uint16_t(e); };
    // (2 * x + 257) / 514 is x / 257 + 1 / 2 rounded down. For x = 128 it gives 513 / 514 = 0, and
    // for x = 129 it gives 515 / 514 = 1.
    for (const auto& m : scale16uTo8u) {
        // The float path: x / 257 rounded to nearest (never a tie, 257 is odd).
        Sweep<uint16_t, uint8_t>(
            [&](const uint16_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize sz) { return m.fn(s, ss, d, ds, sz, 2); },
            m.channels, 65536, value, [](uint16_t x, uint8_t d) { return d == (2 * x + 257) / 514; });
        // The integer path, whatever the hint other than 2.
        for (int32_t hint : {1, 0, -1, 7}) {
            // Below 32768 the added 129 rounds up one value too early: x = 128 gives 257 / 257 =
            // 1. From 32768 on the added 128 rounds exactly: x = 33024, again 128 above a multiple
            // of 257, gives 33152 / 257 = 128.
            Sweep<uint16_t, uint8_t>(
                [&](const uint16_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize sz) {
                    return m.fn(s, ss, d, ds, sz, hint);
                },
                m.channels, 65536, value,
                [](uint16_t x, uint8_t d) { return d == (x < 32768 ? (x + 129) / 257 : (x + 128) / 257); });
        }
    }
}

TEST(ConvertDepthTest, IntegerPathIsOneHighAtExactlyTheKnownValues)
{
    // The approximation the image container relies on: equal to x / 257
    // rounded, except one higher at x = 257 k + 128 for k = 0 to 127.
    std::vector<uint16_t> all(65536);
    for (int x = 0; x < 65536; ++x)
        all[x] = uint16_t(x);
    std::vector<uint8_t> out(65536);
    // A single row with all the values, its steps in bytes: two per source element and one per
    // destination element.
    ASSERT_EQ(ScaleDepth16uTo8uC1(all.data(), 65536 * 2, out.data(), 65536, ImageSize{65536, 1}, 1), StatusNoError);
    int high = 0;
    for (int x = 0; x < 65536; ++x) {
        const int rounded = (2 * x + 257) / 514;
        if (out[x] != rounded) {
            EXPECT_EQ(out[x], rounded + 1) << x;
            // The remainder 128 is the largest that should still round down, and so the only one
            // the larger addend pushes over.
            EXPECT_EQ(x % 257, 128) << x;
            EXPECT_LT(x, 32768) << x;
            ++high;
        }
    }
    // Counting the differences proves that none of the known values is missing, which the checks
    // in the loop can't show. The last is 257 * 127 + 128 = 32767, right below the switch at
    // 32768.
    EXPECT_EQ(high, 128);
}

TEST(ConvertDepthTest, SixteenBitsToFloatIsExactForEveryValue)
{
    // A float holds whole numbers up to 2^24 exactly, so there is no rounding to allow for and the
    // bits can be compared.
    for (const auto& m : convert16uTo32f)
        Sweep<uint16_t, float>(m.fn, m.channels, 65536, [](int e) { return uint16_t(e); },
                               [](uint16_t x, float d) { return FloatBits(d) == FloatBits(float(x)); });
}

TEST(ConvertDepthTest, FloatToSixteenBitsRoundsEveryQuarterStepByItsMode)
{
    // Every 16-bit value plus 0, 1/4, 1/2 and 3/4 (all exact floats), and the
    // halves below 0.
    const int count = 4 * 65536 + 4;
    // Element e is e quarters: e = 7 gives 1 + 0.75 = 1.75. The four elements at the end give
    // -0.25, -0.5, -0.75 and -1.
    auto value = [](int e) {
        if (e >= 4 * 65536)
            return -0.25f * float(e - 4 * 65536 + 1);
        return float(e >> 2) + 0.25f * float(e & 3);
    };
    // Expected results from the value in quarters.
    auto expect = [](float v, int mode) -> int {
        if (v <= 0)
            return 0;
        // Exact, since the largest product is 65535.75 * 4 = 262143, far within what a float holds
        // without rounding. The rest of the calculation uses integers and so doesn't repeat the
        // float rounding under test.
        const int quarters = int(v * 4);
        const int x = quarters >> 2, f = quarters & 3;
        int r = x;
        // Mode 1 sends a half to the even neighbour: x & 1 adds one just when x is odd, so 1.5
        // gives 2 and 2.5 also gives 2. Mode 0 drops the fraction, and any other mode, tested with
        // 2 and -5, rounds halves up.
        if (mode == 1)
            r = f < 2 ? x : f == 3 ? x + 1 : x + (x & 1);
        else if (mode != 0)
            r = f < 2 ? x : x + 1;
        // Needed at the top end: 65535.5 and 65535.75 would round to 65536, which doesn't fit 16
        // bits.
        return r > 65535 ? 65535 : r;
    };
    for (const auto& m : convert32fTo16u)
        for (int32_t mode : {0, 1, 2, -5}) {
            // The mode is captured by the lambda and is not visible in Sweep's own messages, so it
            // is added here.
            SCOPED_TRACE("mode " + std::to_string(mode));
            Sweep<float, uint16_t>(
                [&](const float* s, int32_t ss, uint16_t* d, int32_t ds, ImageSize sz) {
                    return m.fn(s, ss, d, ds, sz, mode);
                },
                m.channels, count, value, [&](float v, uint16_t d) { return d == expect(v, mode); });
        }
}

TEST(ConvertDepthTest, FloatToSixteenBitsExtremeValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormMin = std::numeric_limits<float>::denorm_min();
    const float denormMax = BitsToFloat(0x007fffff);
    struct Case
    {
        float v;
        // Expected results for modes 0, 1 and 2, in this order.
        uint16_t towardZero, halfEven, halfUp;
    };
    const Case cases[] = {
        {0.5f, 0, 0, 1},
        {1.5f, 1, 2, 2},
        {2.5f, 2, 2, 3},
        {65534.5f, 65534, 65534, 65535},
        {65534.7f, 65534, 65535, 65535},
        {65535.0f, 65535, 65535, 65535},
        {70000.0f, 65535, 65535, 65535},
        {std::numeric_limits<float>::max(), 65535, 65535, 65535},
        {inf, 65535, 65535, 65535},
        {-3.0f, 0, 0, 0},
        {-inf, 0, 0, 0},
        {nan, 0, 0, 0},
        {-nan, 0, 0, 0},
        {BitsToFloat(0x7f800001), 0, 0, 0}, // signalling NaN
        {0.0f, 0, 0, 0},
        {-0.0f, 0, 0, 0},
        {denormMin, 0, 0, 0},
        {denormMax, 0, 0, 0},
        {-denormMin, 0, 0, 0},
        // Just below one half: v + 0.5 rounds to 1.0 in single precision, so
        // the half-up mode (v + 0.5 truncated) gives 1; the half-even step
        // sees the exact odd 1 and steps back to 0.
        {0.49999997f, 0, 0, 1},
    };
    // Enough copies of each case to reach the vector paths and their tails.
    const int copies = 21;
    std::vector<float> src;
    for (const Case& c : cases)
        for (int k = 0; k < copies; ++k)
            src.push_back(c.v);
    const int n = int(src.size());
    // The expected values are tested inside each variant here, so a failure shows the value and
    // its bits and not just that two variants differ.
    for (int32_t mode : {0, 1, 2}) {
        ForEachVariant([&](int) {
            // Filled with a number that is not among the expected results, so an element that was
            // never written is noticed.
            std::vector<uint16_t> dst(n, 0x5555);
            ASSERT_EQ(Convert32fTo16uC1(src.data(), n * 4, dst.data(), n * 2, ImageSize{n, 1}, mode), StatusNoError);
            for (int i = 0; i < n; ++i) {
                // The copies of a case lie next to each other, so integer division finds the case:
                // element 45 is 45 / 21 = 2, the third.
                const Case& c = cases[i / copies];
                const uint16_t want = mode == 0 ? c.towardZero : mode == 1 ? c.halfEven : c.halfUp;
                EXPECT_EQ(dst[i], want) << "mode " << mode << " value " << c.v << " bits " << std::hex
                                        << FloatBits(c.v);
            }
        });
    }
}

TEST(ConvertDepthTest, EightToSixteenBitsRepeatsTheByte)
{
    // x * 257 is x * 256 + x, the byte in both halves: 0xAB becomes 0xABAB. This maps 0 to 0 and
    // 255 to 65535.
    for (const auto& m : scale8uTo16u)
        Sweep<uint8_t, uint16_t>(m.fn, m.channels, 256, [](int e) { return uint8_t(e); },
                                 [](uint8_t x, uint16_t d) { return d == x * 257; });
}

TEST(ConvertDepthTest, EightBitsThroughFloatAndBackIsTheIdentity)
{
    for (int k = 0; k < 3; ++k) {
        // Both tables are read at the same k, so the channel count taken from the first has to
        // hold for the second as well.
        const int channels = scale8uTo32f[k].channels;
        SCOPED_TRACE("channels " + std::to_string(channels));
        const PixelTestImage<uint8_t> src = SweepImage<uint8_t>(256, 3, 1, [](int e) { return uint8_t(e); });
        const ImageSize size{sweepRow / channels, src.height()};
        const PixelTestImage<float> mid = RunEveryVariant<uint8_t, float>(
            [&](const uint8_t* s, int32_t ss, float* d, int32_t ds, ImageSize sz) {
                return scale8uTo32f[k].fn(s, ss, d, ds, sz, 0.0f, 1.0f);
            },
            src, PixelTestImage<float>(sweepRow, src.height(), 2), size);
        // The first 256 elements of the row already hold every byte value once.
        for (int i = 0; i < 256; ++i)
            EXPECT_GE(mid.get(0, i), 0.0f);
        // The ends must be exact to the bit. Comparing bits also tells 0.0 from -0.0, which an
        // ordinary comparison would accept.
        EXPECT_EQ(FloatBits(mid.get(0, 0)), FloatBits(0.0f));
        EXPECT_EQ(FloatBits(mid.get(0, 255)), FloatBits(1.0f));
        // Starts from the baseline's floats, which stand for all variants because the call before
        // has found their bytes equal.
        const PixelTestImage<uint8_t> back = RunEveryVariant<float, uint8_t>(
            [&](const float* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize sz) {
                return scale32fTo8u[k].fn(s, ss, d, ds, sz, 0.0f, 1.0f);
            },
            mid, PixelTestImage<uint8_t>(sweepRow, src.height(), 7, 3), size);
        for (int y = 0; y < src.height(); ++y)
            for (int i = 0; i < sweepRow; ++i)
                ASSERT_EQ(back.get(y, i), src.get(y, i)) << i;
    }
}

TEST(ConvertDepthTest, EightBitsToFloatMapsTheRangeProductFirst)
{
    // k = 1023 / 255... chosen so that every result is exact: k = 4.
    std::vector<uint8_t> src(256);
    for (int x = 0; x < 256; ++x)
        src[x] = uint8_t(x);
    ForEachVariant([&](int) {
        std::vector<float> dst(256);
        // The factor is (1036 - 16) / 255 = 4, so x = 255 gives 4 * 255 + 16 = 1036, the upper
        // bound. The destination step is 256 floats of 4 bytes, 1024.
        ASSERT_EQ(ScaleDepth8uTo32fC1(src.data(), 256, dst.data(), 1024, ImageSize{256, 1}, 16.0f, 1036.0f),
                  StatusNoError);
        for (int x = 0; x < 256; ++x)
            EXPECT_EQ(dst[x], 4.0f * x + 16.0f);
        // A NaN bound passes the range test and gives NaN.
        ASSERT_EQ(ScaleDepth8uTo32fC3(src.data(), 48, dst.data(), 192, ImageSize{16, 1},
                                      std::numeric_limits<float>::quiet_NaN(), 1.0f),
                  StatusNoError);
        // 16 pixels of 3 channels are 48 floats. The rest of dst still holds the results of the
        // first call and is left out.
        for (float d : std::vector<float>(dst.begin(), dst.begin() + 48))
            EXPECT_TRUE(std::isnan(d));
    });
}

TEST(ConvertDepthTest, FloatToEightBitsEdgeValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x;
        uint8_t want;
    };
    // The ties show rounding to even: 0.5 * 255 = 127.5 gives 128, while 0.5, 1.5 and 2.5 before
    // rounding give 0, 2 and 2. Values outside the range are clamped, and NaN gives 0.
    const Case range01[] = {
        {-0.1f, 0}, {0.5f, 128}, {1.0f, 255}, {2.0f, 255}, {1.5f / 255.0f, 2}, {0.5f / 255.0f, 0},
        {2.5f / 255.0f, 2}, {0.0f, 0}, {-0.0f, 0}, {std::numeric_limits<float>::denorm_min(), 0},
        {nan, 0}, {inf, 255}, {-inf, 0}, {0.99999994f, 255},
    };
    // Repeats each case so that it meets different positions in a vector and in the remainder of
    // the row.
    const int copies = 19;
    std::vector<float> src;
    for (const Case& c : range01)
        for (int k = 0; k < copies; ++k)
            src.push_back(c.x);
    const int n = int(src.size());
    ForEachVariant([&](int) {
        // 0x77 is not among the expected results, so an element left unwritten can't pass.
        std::vector<uint8_t> dst(n, 0x77);
        ASSERT_EQ(ScaleDepth32fTo8uC1(src.data(), n * 4, dst.data(), n, ImageSize{n, 1}, 0.0f, 1.0f), StatusNoError);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(dst[i], range01[i / copies].want) << "x = " << range01[i / copies].x;
        // NaN bounds pass the range test: 255 where x >= vMax holds, 0 elsewhere.
        ASSERT_EQ(ScaleDepth32fTo8uC1(src.data(), n * 4, dst.data(), n, ImageSize{n, 1}, nan, 1.0f), StatusNoError);
        // The upper bound is still a number here, so 1.0, 2.0 and infinity give 255. The NaN
        // source fails the comparison like any other and gives 0.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(dst[i], range01[i / copies].x >= 1.0f ? 255 : 0) << "x = " << range01[i / copies].x;
        ASSERT_EQ(ScaleDepth32fTo8uC1(src.data(), n * 4, dst.data(), n, ImageSize{n, 1}, 0.0f, nan), StatusNoError);
        // No comparison with NaN holds, so even infinity doesn't reach the upper bound.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(dst[i], 0) << "x = " << range01[i / copies].x;
    });
}

TEST(ConvertDepthTest, KeepAlphaMembersNeverWriteTheFourthChannel)
{
    // An odd width, so that vector code is left with a remainder and the fourth channel is tested
    // there too.
    const int width = 37;
    std::vector<uint8_t> src(width * 4);
    for (int i = 0; i < width * 4; ++i)
        src[i] = uint8_t(i * 13 + 5);
    ForEachVariant([&](int) {
        // The two bytes of 0xBEEF differ, so it can't be the result of repeating a byte. A fourth
        // channel that was written would show whatever the source held.
        std::vector<uint16_t> d16(width * 4, 0xBEEF);
        ASSERT_EQ(ScaleDepth8uTo16uC4KeepAlpha(src.data(), width * 4, d16.data(), width * 8, ImageSize{width, 1}),
                  StatusNoError);
        // -7 lies outside the target range of 0 to 1 and serves as the mark for the floats.
        std::vector<float> d32(width * 4, -7.0f);
        ASSERT_EQ(ScaleDepth8uTo32fC4KeepAlpha(src.data(), width * 4, d32.data(), width * 16, ImageSize{width, 1},
                                               0.0f, 1.0f),
                  StatusNoError);
        for (int i = 0; i < width * 4; ++i) {
            EXPECT_EQ(d16[i], i % 4 == 3 ? 0xBEEF : src[i] * 257) << i;
            // Compared for equality, so the product with the rounded factor 1 / 255 is required;
            // dividing by 255 may differ in the last bit.
            EXPECT_EQ(d32[i], i % 4 == 3 ? -7.0f : float(src[i]) * (1.0f / 255.0f)) << i;
        }
        // The plain C4 members convert the fourth channel too.
        ASSERT_EQ(ScaleDepth8uTo16uC4(src.data(), width * 4, d16.data(), width * 8, ImageSize{width, 1}), StatusNoError);
        // The buffer still held the 0xBEEF mark at this place, so the new value shows that the
        // plain member wrote it.
        EXPECT_EQ(d16[3], src[3] * 257);
    });
}

TEST(ConvertDepthTest, RandomRegionsGiveTheBaselineBytesInEveryVariant)
{
    // Odd widths reach every vector tail; padded rows keep rows apart; float
    // sources mix ordinary values with random bit patterns (NaNs, infinities,
    // denormals).
    std::mt19937 rng(11);
    auto randomFloat = [&]() {
        // A quarter of the values are raw bit patterns, a quarter cover the 16-bit range and go
        // past both its ends, and half lie near 0 to 1 for the conversion to bytes.
        switch (rng() % 4) {
        case 0: return BitsToFloat(uint32_t(rng()));
        case 1: return float(rng() % 70000) + float(rng() % 4) * 0.25f - 2.0f;
        // The cast to int comes before the subtraction, since in unsigned arithmetic a small draw
        // minus 200 would wrap around. The result runs from -0.1 to just under 1.1.
        default: return float(int(rng() % 2400) - 200) / 2000.0f;
        }
    };
    for (int trial = 0; trial < 40; ++trial) {
        const int channels = trial % 3 == 0 ? 1 : trial % 3 == 1 ? 3 : 4;
        // Index into the function tables. It must agree with the channel count chosen above: 0, 1
        // and 2 stand for 1, 3 and 4 channels.
        const int k = trial % 3;
        const ImageSize size{1 + int(rng() % 67), 1 + int(rng() % 5)};
        const int row = size.width * channels;
        // Source and destination get padding and offset of their own, so their alignments vary
        // independently.
        const int pad = int(rng() % 9), offset = int(rng() % 4);
        PixelTestImage<uint16_t> s16(row, size.height, pad, offset);
        s16.Fill([&](int, int) { return uint16_t(rng()); });
        PixelTestImage<uint8_t> s8(row, size.height, pad, offset);
        s8.Fill([&](int, int) { return uint8_t(rng()); });
        PixelTestImage<float> s32(row, size.height, pad, offset);
        s32.Fill([&](int, int) { return randomFloat(); });
        const int dpad = int(rng() % 9), doff = int(rng() % 4);
        const PixelTestImage<uint8_t> d8(row, size.height, dpad, doff);
        const PixelTestImage<uint16_t> d16(row, size.height, dpad, doff);
        const PixelTestImage<float> d32(row, size.height, dpad, doff);

        // The returned images are ignored in this test: the checks for success, equal bytes and an
        // intact surrounding are made within RunEveryVariant, and the values themselves are
        // covered by the sweeps.
        for (int32_t hint : {1, 2})
            RunEveryVariant<uint16_t, uint8_t>(
                [&](const uint16_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize sz) {
                    return scale16uTo8u[k].fn(s, ss, d, ds, sz, hint);
                },
                s16, d8, size);
        RunEveryVariant<uint16_t, float>(convert16uTo32f[k].fn, s16, d32, size);
        for (int32_t mode : {0, 1, 2})
            RunEveryVariant<float, uint16_t>(
                [&](const float* s, int32_t ss, uint16_t* d, int32_t ds, ImageSize sz) {
                    return convert32fTo16u[k].fn(s, ss, d, ds, sz, mode);
                },
                s32, d16, size);
        RunEveryVariant<uint8_t, uint16_t>(scale8uTo16u[k].fn, s8, d16, size);
        RunEveryVariant<uint8_t, float>(
            [&](const uint8_t* s, int32_t ss, float* d, int32_t ds, ImageSize sz) {
                // A range with a negative lower bound and a width of 3.25, so the offset and the
                // scale both take part and the results aren't as neat as with 0 to 1.
                return scale8uTo32f[k].fn(s, ss, d, ds, sz, -0.75f, 2.5f);
            },
            s8, d32, size);
        RunEveryVariant<float, uint8_t>(
            [&](const float* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize sz) {
                // Just about the span of the values near 0 to 1, so most of those convert without
                // clamping, while the other values exercise the clamps.
                return scale32fTo8u[k].fn(s, ss, d, ds, sz, -0.1f, 1.1f);
            },
            s32, d8, size);
    }
}

TEST(ConvertDepthTest, ConvertingInPlaceGivesTheElementOrderResult)
{
    // Narrowing in place: each element is read before the result lands on it.
    const int n = 101;
    std::vector<float> values(n);
    // Every value is a tie, and the largest is 100 * 611 + 0.5 = 61100.5, so none reaches the
    // upper limit.
    for (int i = 0; i < n; ++i)
        values[i] = float(i * 611) + 0.5f;
    ExpectSameBytesInEveryVariant([&](int) {
        // The call overwrites its own source, so each variant needs the original values again.
        std::vector<float> buf = values;
        // Results take 2 bytes and sources 4, so result i lands in the bytes of source i / 2,
        // which has been read by then. A vector loop must also load a whole block before it stores
        // one.
        uint16_t* out = reinterpret_cast<uint16_t*>(buf.data());
        EXPECT_EQ(Convert32fTo16uC1(buf.data(), n * 4, out, n * 2, ImageSize{n, 1}, 1), StatusNoError);
        // Mode 1 rounds the ties to even: 611.5 gives 612 for i = 1, and 1222.5 gives 1222 for i =
        // 2.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(out[i], std::min(65535, i * 611 + ((i * 611) & 1))) << i;
        std::vector<uint8_t> bytes(n * 2);
        // Copies only the part that holds results; behind it lie remains of the source floats.
        std::memcpy(bytes.data(), out, n * 2);
        return bytes;
    });
}

// Argument checks, in order, for every entry; nothing is written on failure.
struct CheckedEntry
{
    const char* name;
    bool range; // takes vMin, vMax
    // Untyped pointers let functions of different pixel types share one table. The two floats are
    // the range and are ignored by entries that take none.
    std::function<PrimitiveStatus(const void*, int32_t, void*, int32_t, ImageSize, float, float)> call;
};

// Binds a fixed hint or mode, if there is one, and hides the pixel types. Extra is deduced both
// from the function and from the arguments, and the two must agree exactly, which is why the table
// writes int32_t(1).
template <typename S, typename D, typename... Extra>
std::function<PrimitiveStatus(const void*, int32_t, void*, int32_t, ImageSize, float, float)> Checked(
    PrimitiveStatus (*fn)(const S*, int32_t, D*, int32_t, ImageSize, Extra...), Extra... extra)
{
    // Captures by value, because the returned function is used after these parameters are gone.
    return [=](const void* s, int32_t ss, void* d, int32_t ds, ImageSize sz, float, float) {
        return fn(static_cast<const S*>(s), ss, static_cast<D*>(d), ds, sz, extra...);
    };
}

// The counterpart for functions with a range: here the two floats are passed on, so a test can
// supply bounds that are out of order.
template <typename S, typename D>
std::function<PrimitiveStatus(const void*, int32_t, void*, int32_t, ImageSize, float, float)> CheckedRange(
    PrimitiveStatus (*fn)(const S*, int32_t, D*, int32_t, ImageSize, float, float))
{
    return [=](const void* s, int32_t ss, void* d, int32_t ds, ImageSize sz, float lo, float hi) {
        return fn(static_cast<const S*>(s), ss, static_cast<D*>(d), ds, sz, lo, hi);
    };
}

TEST(ConvertDepthTest, EveryEntryChecksItsArgumentsInOrder)
{
    const CheckedEntry entries[] = {
        {"Convert16uTo32fC1", false, Checked(Convert16uTo32fC1)},
        {"Convert16uTo32fC3", false, Checked(Convert16uTo32fC3)},
        {"Convert16uTo32fC4", false, Checked(Convert16uTo32fC4)},
        {"Convert32fTo16uC1", false, Checked(Convert32fTo16uC1, int32_t(1))},
        {"Convert32fTo16uC3", false, Checked(Convert32fTo16uC3, int32_t(0))},
        {"Convert32fTo16uC4", false, Checked(Convert32fTo16uC4, int32_t(2))},
        {"ScaleDepth8uTo16uC1", false, Checked(ScaleDepth8uTo16uC1)},
        {"ScaleDepth8uTo16uC3", false, Checked(ScaleDepth8uTo16uC3)},
        {"ScaleDepth8uTo16uC4", false, Checked(ScaleDepth8uTo16uC4)},
        {"ScaleDepth8uTo16uC4KeepAlpha", false, Checked(ScaleDepth8uTo16uC4KeepAlpha)},
        {"ScaleDepth16uTo8uC1", false, Checked(ScaleDepth16uTo8uC1, int32_t(1))},
        {"ScaleDepth16uTo8uC3", false, Checked(ScaleDepth16uTo8uC3, int32_t(2))},
        {"ScaleDepth16uTo8uC4", false, Checked(ScaleDepth16uTo8uC4, int32_t(1))},
        {"ScaleDepth8uTo32fC1", true, CheckedRange(ScaleDepth8uTo32fC1)},
        {"ScaleDepth8uTo32fC3", true, CheckedRange(ScaleDepth8uTo32fC3)},
        {"ScaleDepth8uTo32fC4", true, CheckedRange(ScaleDepth8uTo32fC4)},
        {"ScaleDepth8uTo32fC4KeepAlpha", true, CheckedRange(ScaleDepth8uTo32fC4KeepAlpha)},
        {"ScaleDepth32fTo8uC1", true, CheckedRange(ScaleDepth32fTo8uC1)},
        {"ScaleDepth32fTo8uC3", true, CheckedRange(ScaleDepth32fTo8uC3)},
        {"ScaleDepth32fTo8uC4", true, CheckedRange(ScaleDepth32fTo8uC4)},
    };
    // Large enough for one pixel of the widest format, 4 floats or 16 bytes, and aligned so that
    // the casts to wider element types are valid.
    alignas(16) uint8_t src[64] = {};
    alignas(16) uint8_t dst[64];
    // The mark that must still be there after all the failing calls.
    std::memset(dst, 0x5a, sizeof dst);
    for (const CheckedEntry& e : entries) {
        SCOPED_TRACE(e.name);
        ForEachVariant([&](int) {
            // The default range, 0 to 1, passes the range test, so the calls without bounds reach
            // the later checks in every entry.
            auto call = [&](const void* s, int32_t ss, void* d, int32_t ds, ImageSize sz, float lo = 0, float hi = 1) {
                return e.call(s, ss, d, ds, sz, lo, hi);
            };
            if (e.range) {
                // The range test comes before every other; a NaN bound passes it.
                EXPECT_EQ(call(nullptr, 0, nullptr, 0, ImageSize{0, 0}, 1.0f, 1.0f), StatusRangeError);
                EXPECT_EQ(call(src, 64, dst, 64, ImageSize{1, 1}, 2.0f, 1.0f), StatusRangeError);
                // The null source makes the result telling: an error for the pointer, not the
                // range, means that the NaN bound got past the first test.
                EXPECT_EQ(call(nullptr, 64, dst, 64, ImageSize{1, 1}, std::nanf(""), 1.0f), StatusNullPointerError);
            }
            // Each call breaks the rule under test and some later ones too, which fixes the order.
            // Here the steps and the size are also zero, yet the null pointer is reported.
            EXPECT_EQ(call(nullptr, 0, dst, 0, ImageSize{0, 0}), StatusNullPointerError);
            EXPECT_EQ(call(src, 64, nullptr, 64, ImageSize{1, 1}), StatusNullPointerError);
            // The steps are zero as well, so the size has to be tested before the steps. A width
            // of 0 and a negative height count alike.
            EXPECT_EQ(call(src, 0, dst, 0, ImageSize{0, 1}), StatusSizeError);
            EXPECT_EQ(call(src, 0, dst, 0, ImageSize{1, -2}), StatusSizeError);
            // With pointers and size valid, just one step is wrong in each of these two calls, so
            // the source step and the destination step are each tested alone. A negative step is
            // refused like a zero one.
            EXPECT_EQ(call(src, 0, dst, 64, ImageSize{1, 1}), StatusStepError);
            EXPECT_EQ(call(src, 64, dst, -64, ImageSize{1, 1}), StatusStepError);
            // None of the calls above succeeds, so the mark is never renewed: a byte written by
            // any entry in any variant would be seen here.
            for (uint8_t b : dst)
                ASSERT_EQ(b, 0x5a);
        });
    }
}

} // namespace
