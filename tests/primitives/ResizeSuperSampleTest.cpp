// Area-averaging reduction through the resize entries: the footprint geometry
// of the dispatch, reductions against an independent double-precision area
// average, uniform images, the range of the results, equal bytes in every
// variant, and the calls that must not wrap, shift or overrun.
#include "ResizeGuardHelpers.h"
#include "ResizeInternals.h"
#include "VariantHelpers.h"
#include "primitives/SuperSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

namespace ri = resize_internals;

// ---------------------------------------------------------------------------
// Footprint geometry.

struct Footprint
{
    ri::ResizePlan plan{};
    ri::SuperSampleGeometry g{};
};

// The plan of the set-up for whole-image regions (or the given source region)
// and the dispatch's footprint for it.
Footprint FootprintOf(ImageSize src, double xFactor, double yFactor, double xShift = 0, double yShift = 0,
                      ImageRect srcRoi = {0, 0, 0, 0}, ImageRect dstRoi = {0, 0, 100000, 100000})
{
    if (srcRoi.width == 0)
        srcRoi = {0, 0, src.width, src.height};
    Footprint f;
    const uint8_t byte = 0;
    EXPECT_EQ(ri::ResizeSetup(&byte, src, srcRoi, &byte, dstRoi, InterpSuperSample, &byte, &f.plan, xFactor,
                              yFactor, xShift, yShift, src.width, 1, ri::PixelType8u),
              StatusNoError);
    f.g = ri::SuperSampleFootprint(src, f.plan.dstX, f.plan.dstY, f.plan.dstWidth, f.plan.dstHeight,
                                   f.plan.invXFactor, f.plan.invYFactor, f.plan.xOffset, f.plan.yOffset);
    EXPECT_TRUE(f.g.valid);
    return f;
}

TEST(ResizeSuperSampleTest, FootprintWorkedCases)
{
    // 4000 x 3000 to 1000 x 750: ratio 4, no edge counts, whole-ratio kernel.
    Footprint f = FootprintOf({4000, 3000}, 0.25, 0.25);
    EXPECT_TRUE(f.g.integerRatio);
    EXPECT_EQ(f.g.srcColumns, 4000);
    EXPECT_EQ(f.g.srcRows, 3000);
    EXPECT_EQ(f.g.leftCount + f.g.rightCount + f.g.topCount + f.g.bottomCount, 0);
    EXPECT_EQ(f.g.coverFracX, 0.0);
    EXPECT_EQ(f.g.coverFracY, 0.0);

    // 3000 to 1000: the inverse of 1/3 comes out 3 and passes.
    EXPECT_TRUE(FootprintOf({3000, 30}, 1.0 / 3, 1.0 / 3).g.integerRatio);

    // 4000 to 1500: fractional, the footprint ends on the last column.
    f = FootprintOf({4000, 40}, 0.375, 0.5);
    EXPECT_EQ(f.plan.invXFactor, 2.6666666666666665);
    EXPECT_FALSE(f.g.integerRatio);
    EXPECT_EQ(f.g.endColumn, 4000);
    EXPECT_EQ(f.g.rightCount, 0);

    // 10 columns by 0.35: four destination columns reaching two columns past
    // the source.
    f = FootprintOf({10, 10}, 0.35, 0.5);
    EXPECT_EQ(f.plan.dstWidth, 4);
    EXPECT_EQ(f.g.endColumn, 12);
    EXPECT_EQ(f.g.rightCount, 2);
    EXPECT_EQ(f.g.srcColumns, 10);

    // 10 columns by 0.5 shifted 0.3: starts 0.6 columns left of the source.
    f = FootprintOf({10, 10}, 0.5, 0.5, 0.3);
    EXPECT_EQ(f.plan.dstX, 0);
    EXPECT_EQ(f.plan.dstWidth, 5);
    EXPECT_NEAR(f.g.srcLeft, -0.6, 1e-15);
    EXPECT_EQ(f.g.firstColumn, -1);
    EXPECT_EQ(f.g.leftCount, 1);
    EXPECT_NEAR(f.g.coverX, 0.6, 1e-15);
    EXPECT_FALSE(f.g.integerRatio);
    EXPECT_EQ(f.g.endColumn, 10);
    EXPECT_EQ(f.g.srcColumns, 10);

    // Inverse factors 3.00000005 pass the whole-ratio test, 2.99999999 do not.
    EXPECT_TRUE(FootprintOf({3000, 30}, 1 / 3.00000005, 1.0 / 3).g.integerRatio);
    EXPECT_FALSE(FootprintOf({3000, 30}, 1 / 2.99999999, 1.0 / 3).g.integerRatio);

    // Region from column 2, factor 0.5, shift -0.15: starts 0.3 into column 2;
    // fractional although the ratio is whole.
    f = FootprintOf({10, 10}, 0.5, 0.5, -0.15, 0, {2, 0, 8, 10});
    EXPECT_EQ(f.plan.dstX, 1);
    EXPECT_EQ(f.plan.dstWidth, 4);
    EXPECT_NEAR(f.g.srcLeft, 2.3, 1e-15);
    EXPECT_EQ(f.g.firstColumn, 2);
    EXPECT_EQ(f.g.coverX, 0.7000000000000002);
    EXPECT_FALSE(f.g.integerRatio);
    EXPECT_EQ(f.g.endColumn, 11);
    EXPECT_EQ(f.g.rightCount, 1);
    EXPECT_EQ(f.g.srcColumns, 8);
}

TEST(ResizeSuperSampleTest, StartsOnAPixelEdgeAreNotMovedByOneColumn)
{
    // A start exactly on column -1 (factor 0.5, shift 0.5) takes column -1,
    // not -2 with a zero share.
    Footprint f = FootprintOf({10, 10}, 0.5, 0.5, 0.5);
    EXPECT_EQ(f.g.srcLeft, -1.0);
    EXPECT_EQ(f.g.firstColumn, -1);
    EXPECT_EQ(f.g.leftCount, 1);
    EXPECT_EQ(f.g.coverX, 1.0);
    EXPECT_TRUE(f.g.integerRatio);
    // A start 4e-8 before column 0 covers column -1 by no more than 1e-7: the
    // footprint starts on column 0.
    f = FootprintOf({10, 10}, 0.5, 0.5, 2e-8);
    EXPECT_EQ(f.g.firstColumn, 0);
    EXPECT_EQ(f.g.leftCount, 0);
    EXPECT_TRUE(f.g.integerRatio);
    // Whole ratios count from the ratio itself: 2000 rows by 1/2.00000005 end
    // on row 2000, without a copy of row 1999 below.
    f = FootprintOf({4, 2000}, 0.5, 1 / 2.00000005);
    EXPECT_TRUE(f.g.integerRatio);
    EXPECT_EQ(f.plan.dstHeight, 1000);
    EXPECT_EQ(f.g.endRow, 2000);
    EXPECT_EQ(f.g.bottomCount, 0);
}

TEST(ResizeSuperSampleTest, UnknownTypeCodesWriteNothing)
{
    uint8_t src[16] = {}, dst[4] = {9, 9, 9, 9};
    std::vector<uint8_t> work(256);
    EXPECT_EQ(ri::ResizeSuperSampleDispatch(src, {4, 4}, 4, dst, 2, 0, 0, 2, 2, 2.0, 2.0, 0, 0, 0.25,
                                            work.data(), 1, 1, 5, 0),
              StatusNoError);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{9, 9, 9, 9}));
}

// ---------------------------------------------------------------------------
// An independent reference: the double-precision area average over the
// footprint of a destination pixel, edge pixels repeated beyond the image.

double SampleAt(const ResizeCall& c, const std::vector<uint8_t>& src, int64_t row, int64_t col, int ch)
{
    row = std::min<int64_t>(std::max<int64_t>(row, 0), c.srcSize.height - 1);
    col = std::min<int64_t>(std::max<int64_t>(col, 0), c.srcSize.width - 1);
    const size_t at = size_t(row * c.srcStep + (col * c.channels + ch) * ResizeElementBytes(c.typeCode));
    switch (c.typeCode) {
    case ResizeType8u: return src[at];
    case ResizeType16u: {
        uint16_t v;
        std::memcpy(&v, &src[at], 2);
        return v;
    }
    default: {
        float v;
        std::memcpy(&v, &src[at], 4);
        return v;
    }
    }
}

double AreaAverage(const ResizeCall& c, const std::vector<uint8_t>& src, int64_t x, int64_t y, int ch)
{
    const double invX = 1.0 / c.xFactor, invY = 1.0 / c.yFactor;
    const double left = x * invX - c.xShift / c.xFactor, top = y * invY - c.yShift / c.yFactor;
    const double right = left + invX, bottom = top + invY;
    double sum = 0;
    for (int64_t r = int64_t(std::floor(top)); r < bottom; ++r) {
        const double h = std::min<double>(r + 1, bottom) - std::max<double>(r, top);
        if (h <= 0)
            continue;
        for (int64_t k = int64_t(std::floor(left)); k < right; ++k) {
            const double w = std::min<double>(k + 1, right) - std::max<double>(k, left);
            if (w > 0)
                sum += SampleAt(c, src, r, k, ch) * w * h;
        }
    }
    return sum / (invX * invY);
}

double ResultAt(const ResizeCall& c, const std::vector<uint8_t>& rect, size_t index)
{
    switch (c.typeCode) {
    case ResizeType8u: return rect[index];
    case ResizeType16u: {
        uint16_t v;
        std::memcpy(&v, &rect[2 * index], 2);
        return v;
    }
    default: {
        float v;
        std::memcpy(&v, &rect[4 * index], 4);
        return v;
    }
    }
}

// Runs a random call and compares every result with the reference: floats
// within the rounding of their single-precision sums, integers equal to the
// rounded average except, by one, next to a half-way value. Every result also
// lies within its channel's [min, max] over the source image.
void CheckAgainstReference(const ResizeCall& c, uint32_t seed)
{
    SCOPED_TRACE(c.Describe());
    std::vector<uint8_t> rect;
    const PrimitiveStatus status = RunGuardedResize(c, seed, &rect);
    if (status == StatusNothingToDo)
        return;
    ASSERT_EQ(status, StatusNoError);
    // The source RunGuardedResize made from the seed.
    std::mt19937 rng(seed);
    std::vector<uint8_t> src(ResizeImageBytes(c.srcSize, c.srcStep, ResizePixelBytes(c)));
    FillResizeImage(src, c.typeCode, rng);

    std::vector<double> lo(size_t(c.channels), HUGE_VAL), hi(size_t(c.channels), -HUGE_VAL);
    double largest = 0;
    for (int64_t r = 0; r < c.srcSize.height; ++r)
        for (int64_t k = 0; k < c.srcSize.width; ++k)
            for (int ch = 0; ch < c.channels; ++ch) {
                const double v = SampleAt(c, src, r, k, ch);
                lo[size_t(ch)] = std::min(lo[size_t(ch)], v);
                hi[size_t(ch)] = std::max(hi[size_t(ch)], v);
                largest = std::max(largest, std::fabs(v));
            }
    // Sums of up to about f + 2 terms per direction, each rounding by half an
    // ulp of the partial sum; shares of at most 1e-7 are left out.
    const double terms = std::ceil(1 / c.xFactor) + std::ceil(1 / c.yFactor) + 4;
    const double tolerance = largest * (terms * 0x1p-23 + 4e-7);

    const ResizeRect r = ExpectedResizeRect(c);
    size_t index = 0;
    for (int64_t y = r.y0; y < r.y1; ++y)
        for (int64_t x = r.x0; x < r.x1; ++x)
            for (int ch = 0; ch < c.channels; ++ch, ++index) {
                const double ref = AreaAverage(c, src, x, y, ch);
                const double got = ResultAt(c, rect, index);
                ASSERT_GE(got, lo[size_t(ch)]) << x << "," << y << " channel " << ch;
                ASSERT_LE(got, hi[size_t(ch)]) << x << "," << y << " channel " << ch;
                if (c.typeCode == ResizeType32f) {
                    ASSERT_NEAR(got, ref, tolerance) << x << "," << y << " channel " << ch;
                } else {
                    const double rounded = std::floor(ref + 0.5);
                    const bool nearHalf = std::fabs(ref - std::floor(ref) - 0.5) <= tolerance;
                    if (nearHalf)
                        ASSERT_LE(std::fabs(got - rounded), 1.0) << x << "," << y << " channel " << ch;
                    else
                        ASSERT_EQ(got, rounded) << x << "," << y << " channel " << ch << " reference " << ref;
                }
            }
}

TEST(ResizeSuperSampleTest, RandomReductionsMatchTheAreaAverage)
{
    std::mt19937 rng(4242);
    ForEachVariant([&](int) {
        for (int trial = 0; trial < 400; ++trial) {
            const ResizeCall c = RandomResizeCall(rng, InterpSuperSample);
            CheckAgainstReference(c, rng());
            if (HasFatalFailure())
                return;
        }
    });
}

// Every byte of the rectangle is the same in every variant.
TEST(ResizeSuperSampleTest, EveryVariantGivesTheBaselineBytes)
{
    std::mt19937 rng(99);
    for (int trial = 0; trial < 150; ++trial) {
        const ResizeCall c = RandomResizeCall(rng, InterpSuperSample);
        const uint32_t seed = rng();
        ExpectSameBytesInEveryVariant([&](int) {
            std::vector<uint8_t> rect;
            RunGuardedResize(c, seed, &rect);
            return rect;
        });
    }
}

// A uniform source gives exactly its value everywhere.
template <typename T>
void CheckUniform(const ResizeCall& c, T value)
{
    SCOPED_TRACE(c.Describe());
    const int32_t pixelBytes = ResizePixelBytes(c);
    std::vector<T> src(ResizeImageBytes(c.srcSize, c.srcStep, pixelBytes) / sizeof(T) + 1, value);
    std::vector<uint8_t> dst(ResizeImageBytes(c.dstSize, c.dstStep, pixelBytes));
    int32_t size = 0;
    ASSERT_EQ(ResizeBufferSize(c.srcRoi, c.dstRoi, c.channels, c.interpolation, &size), StatusNoError);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    const PrimitiveStatus status = CallResizeEntry(c, src.data(), dst.data(), work.data());
    if (status == StatusNothingToDo)
        return;
    ASSERT_EQ(status, StatusNoError);
    const ResizeRect r = ExpectedResizeRect(c);
    for (int64_t y = r.y0; y < r.y1; ++y)
        for (int64_t x = r.x0; x < r.x1; ++x)
            for (int ch = 0; ch < c.channels; ++ch) {
                T v;
                std::memcpy(&v, &dst[size_t(y * c.dstStep + (x * c.channels + ch) * int64_t(sizeof(T)))], sizeof(T));
                ASSERT_EQ(v, value) << x << "," << y;
            }
}

TEST(ResizeSuperSampleTest, UniformImagesStayUniform)
{
    std::mt19937 rng(7);
    ForEachVariant([&](int) {
        for (int trial = 0; trial < 300; ++trial) {
            const ResizeCall c = RandomResizeCall(rng, InterpSuperSample);
            switch (c.typeCode) {
            case ResizeType8u: CheckUniform<uint8_t>(c, trial % 2 ? 255 : uint8_t(rng())); break;
            case ResizeType16u: CheckUniform<uint16_t>(c, trial % 2 ? 65535 : uint16_t(rng())); break;
            default: CheckUniform<float>(c, trial % 2 ? 0.1f : float(rng() % 1000) / 7.0f - 50.0f); break;
            }
            if (HasFatalFailure())
                return;
        }
    });
}

// Large ratios, where the float sums of a white image run far above 2^24.
TEST(ResizeSuperSampleTest, WhiteStaysWhiteAtLargeFractionalRatios)
{
    const struct
    {
        ImageSize src, dst;
    } cases[] = {
        {{3001, 2}, {3, 1}}, {{2999, 3}, {2, 1}}, {{5000, 1201}, {3, 2}}, {{2, 40001}, {1, 3}}, {{16001, 2}, {5, 1}},
    };
    ForEachVariant([&](int) {
        for (const auto& k : cases)
            for (int channels : {1, 3, 4}) {
                ResizeCall c;
                c.interpolation = InterpSuperSample;
                c.channels = channels;
                c.srcSize = k.src;
                c.srcRoi = {0, 0, k.src.width, k.src.height};
                c.dstSize = k.dst;
                c.dstRoi = {0, 0, k.dst.width, k.dst.height};
                c.xFactor = double(k.dst.width) / k.src.width;
                c.yFactor = double(k.dst.height) / k.src.height;
                c.typeCode = ResizeType16u;
                c.srcStep = k.src.width * ResizePixelBytes(c);
                c.dstStep = k.dst.width * ResizePixelBytes(c);
                CheckUniform<uint16_t>(c, 65535);
                CheckUniform<uint16_t>(c, 65521);
                c.typeCode = ResizeType8u;
                c.srcStep = k.src.width * ResizePixelBytes(c);
                c.dstStep = k.dst.width * ResizePixelBytes(c);
                CheckUniform<uint8_t>(c, 255);
            }
    });
}

// ---------------------------------------------------------------------------
// Whole-ratio sums that must not wrap.

TEST(ResizeSuperSampleTest, WholeRatioSumsDoNotWrap)
{
    // 8192 x 4096 white bytes to one pixel: a block sum of 8.6e9.
    {
        std::vector<uint8_t> src(size_t(8192) * 4096, 255);
        uint8_t out = 0;
        int32_t size = 0;
        ASSERT_EQ(ResizeBufferSize({0, 0, 8192, 4096}, {0, 0, 1, 1}, 1, InterpSuperSample, &size), StatusNoError);
        std::vector<uint8_t> work(static_cast<size_t>(size));
        ForEachVariant([&](int) {
            out = 0;
            EXPECT_EQ(ResizeImage8uC1(src.data(), {8192, 4096}, 8192, {0, 0, 8192, 4096}, &out, 1, {0, 0, 1, 1},
                                      1.0 / 8192, 1.0 / 4096, 0, 0, InterpSuperSample, work.data()),
                      StatusNoError);
            EXPECT_EQ(out, 255);
        });
    }
    // 512 x 256 white 16-bit samples to one pixel, three channels.
    {
        std::vector<uint16_t> src(size_t(512) * 256 * 3, 65535);
        uint16_t out[3] = {};
        int32_t size = 0;
        ASSERT_EQ(ResizeBufferSize({0, 0, 512, 256}, {0, 0, 1, 1}, 3, InterpSuperSample, &size), StatusNoError);
        std::vector<uint8_t> work(static_cast<size_t>(size));
        ForEachVariant([&](int) {
            EXPECT_EQ(ResizeImage16uC3(src.data(), {512, 256}, 512 * 6, {0, 0, 512, 256}, out, 6, {0, 0, 1, 1},
                                       1.0 / 512, 1.0 / 256, 0, 0, InterpSuperSample, work.data()),
                      StatusNoError);
            EXPECT_EQ(std::vector<uint16_t>(out, out + 3), (std::vector<uint16_t>{65535, 65535, 65535}));
        });
    }
    // A column of 40000 white samples: even the column sums leave 32 bits.
    {
        std::vector<uint16_t> src(40000, 65535);
        src[0] = 0;  // so that the average is not simply the top value
        uint16_t out = 0;
        int32_t size = 0;
        ASSERT_EQ(ResizeBufferSize({0, 0, 1, 40000}, {0, 0, 1, 1}, 1, InterpSuperSample, &size), StatusNoError);
        std::vector<uint8_t> work(static_cast<size_t>(size));
        ForEachVariant([&](int) {
            EXPECT_EQ(ResizeImage16uC1(src.data(), {1, 40000}, 2, {0, 0, 1, 40000}, &out, 2, {0, 0, 1, 1}, 0.5,
                                       1.0 / 40000, 0, 0, InterpSuperSample, work.data()),
                      StatusNoError);
            EXPECT_EQ(out, 65533);  // 65535 x 39999 / 40000 = 65533.36
        });
    }
}

// ---------------------------------------------------------------------------
// Calls near whole ratios and edges.

// 1/2.00000005 on a 2000-row source: the last row averages rows 1998 and 1999.
TEST(ResizeSuperSampleTest, NearWholeRatiosReadTheLastRow)
{
    const int32_t H = 2000;
    std::vector<float> src(size_t(4) * H);
    for (int32_t r = 0; r < H; ++r)
        for (int k = 0; k < 4; ++k)
            src[size_t(r) * 4 + size_t(k)] = float(r);
    ForEachVariant([&](int) {
        for (int32_t width : {4, 2}) {
            std::vector<float> dst(size_t(2) * (H / 2), -1);
            int32_t size = 0;
            ASSERT_EQ(ResizeBufferSize({0, 0, width, H}, {0, 0, 2, H / 2}, 1, InterpSuperSample, &size), StatusNoError);
            std::vector<uint8_t> work(static_cast<size_t>(size));
            ASSERT_EQ(ResizeImage32fC1(src.data(), {4, H}, 16, {0, 0, width, H}, dst.data(), 8, {0, 0, 2, H / 2},
                                       width == 4 ? 0.5 : 1.0 / 2.00000005, 1 / 2.00000005, 0, 0, InterpSuperSample,
                                       work.data()),
                      StatusNoError);
            // Row 1998 twice would give 1998 (the area factor is a little below 1/4).
            EXPECT_NEAR(dst[size_t(2) * (H / 2 - 1)], 1998.5f, 1e-3);
            EXPECT_NEAR(dst[0], 0.5f, 1e-6);
        }
    });
}

// The one-channel float block path gets exactly X x destination width columns:
// a region narrower than the source reduced by 1/2.00000005 writes nothing
// past the rectangle.
TEST(ResizeSuperSampleTest, NearWholeRatiosWriteOnlyTheRectangle)
{
    std::mt19937 rng(5);
    ForEachVariant([&](int) {
        for (int32_t width : {2000, 1998, 202, 20}) {
            ResizeCall c;
            c.interpolation = InterpSuperSample;
            c.typeCode = ResizeType32f;
            c.channels = 1;
            c.srcSize = {width + 2, 8};
            c.srcStep = 4 * c.srcSize.width;
            c.srcRoi = {0, 0, width, 8};
            c.xFactor = 1 / 2.00000005;
            c.yFactor = 0.5;
            c.dstSize = {width, 6};
            c.dstStep = 4 * c.dstSize.width;
            c.dstRoi = {0, 0, width, 6};
            EXPECT_EQ(RunGuardedResize(c, rng()), StatusNoError);
        }
    });
}

// A start on a negative whole column: the blocks start on it.
TEST(ResizeSuperSampleTest, NegativeWholeStartsDoNotShiftTheAverage)
{
    const uint8_t src[8] = {0, 10, 20, 30, 40, 50, 60, 70};
    ForEachVariant([&](int) {
        // Shift 0.5 at factor 0.5: destination pixel x covers columns 2x - 1 and 2x.
        uint8_t dst[4] = {};
        std::vector<uint8_t> work(16 + 8 * 16);
        ASSERT_EQ(ResizeImage8uC1(src, {8, 1}, 8, {0, 0, 8, 1}, dst, 4, {0, 0, 4, 1}, 0.5, 0.5, 0.5, 0,
                                  InterpSuperSample, work.data()),
                  StatusNoError);
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{0, 15, 35, 55}));
        // A start 4e-8 before column 0: no column of shift either.
        ASSERT_EQ(ResizeImage8uC1(src, {8, 1}, 8, {0, 0, 8, 1}, dst, 4, {0, 0, 4, 1}, 0.5, 0.5, 2e-8, 0,
                                  InterpSuperSample, work.data()),
                  StatusNoError);
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{5, 25, 45, 65}));
    });
}

// Narrow reductions with a shift whose footprint reaches past the region: 16
// columns by 1/32 shifted 0.4999 pads the row to 33 values, within the
// reported 144 bytes but not after rounding the start up to 16. The size
// that ResizeBufferSize reports must do at every alignment of the buffer.
TEST(ResizeSuperSampleTest, ShiftedReductionsFitAtEveryAlignment)
{
    struct Case
    {
        int32_t typeCode, channels, width;
        double xFactor, xShift;
    };
    const Case cases[] = {
        {ResizeType8u, 1, 16, 1.0 / 32, 0.4999}, {ResizeType8u, 3, 16, 1.0 / 32, 0.4999},
        {ResizeType8u, 4, 16, 1.0 / 32, 0.4999}, {ResizeType16u, 1, 16, 1.0 / 32, 0.4999},
        {ResizeType32f, 4, 16, 1.0 / 32, 0.4999}, {ResizeType8u, 1, 5, 1.0 / 9.5, 0.3},
        {ResizeType8u, 1, 32, 1.0 / 48, 0.49},
    };
    for (const Case& k : cases) {
        ResizeCall c;
        c.interpolation = InterpSuperSample;
        c.typeCode = k.typeCode;
        c.channels = k.channels;
        c.srcSize = {k.width, 4};
        c.srcStep = k.width * ResizePixelBytes(c);
        c.srcRoi = {0, 0, k.width, 4};
        c.xFactor = k.xFactor;
        c.yFactor = 0.5;
        c.xShift = k.xShift;
        c.dstSize = {2, 2};
        c.dstStep = 2 * ResizePixelBytes(c);
        c.dstRoi = {0, 0, 2, 2};
        SCOPED_TRACE(c.Describe());
        ForEachVariant([&](int) {
            for (int32_t offset = 0; offset < 16; ++offset) {
                c.bufferOffset = offset;
                ASSERT_EQ(RunGuardedResize(c, uint32_t(offset)), StatusNoError) << "offset " << offset;
                CheckAgainstReference(c, uint32_t(offset));
            }
        });
    }
}

// Narrow sources, tiny factors, shifts: nothing outside the rectangle changes,
// no byte outside the blocks is read, and the results match the reference.
TEST(ResizeSuperSampleTest, ExtremeShapesStayInsideTheirBuffers)
{
    std::mt19937 rng(31337);
    ForEachVariant([&](int) {
        for (int trial = 0; trial < 200; ++trial) {
            ResizeCall c = RandomResizeCall(rng, InterpSuperSample);
            c.srcSize = {1 + int32_t(rng() % 5), 1 + int32_t(rng() % 5)};
            c.srcStep = c.srcSize.width * ResizePixelBytes(c);
            c.srcRoi = {0, 0, c.srcSize.width, c.srcSize.height};
            c.xFactor = 1.0 / (1.0001 + rng() % 40);
            c.yFactor = 1.0 / (1.5 + rng() % 40);
            c.xShift = (rng() % 100) / 100.0;
            c.yShift = (rng() % 3) / 2.0;
            const PrimitiveStatus status = RunGuardedResize(c, rng());
            EXPECT_TRUE(status == StatusNoError || status == StatusNothingToDo || status == StatusSizeError)
                << status;
            if (status == StatusNoError)
                CheckAgainstReference(c, rng());
        }
    });
}

// Planar images (no entry passes them) reduce each plane as one channel.
TEST(ResizeSuperSampleTest, PlanarImagesReduceEachPlane)
{
    const int32_t W = 9, H = 7, w = 4, h = 3;
    std::vector<uint16_t> planes[3];
    for (int p = 0; p < 3; ++p) {
        planes[p].resize(size_t(W) * H);
        for (size_t i = 0; i < planes[p].size(); ++i)
            planes[p][i] = uint16_t((i * 7919 + size_t(p) * 104729) % 65536);
    }
    const void* src[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    std::vector<uint16_t> out[3];
    void* dst[3];
    for (int p = 0; p < 3; ++p) {
        out[p].assign(size_t(w) * h, 0);
        dst[p] = out[p].data();
    }
    std::vector<uint8_t> work(16 + 8 * 3 * 16);
    const double xf = double(w) / W, yf = double(h) / H;
    ASSERT_EQ(ri::ResizeDriver(src, {W, H}, 2 * W, dst, 2 * w, 0, 0, w, h, 1 / xf, 1 / yf, 0, 0, xf * yf,
                               InterpSuperSample, work.data(), 1, 3, ri::PixelType16u, 1),
              StatusNoError);
    for (int p = 0; p < 3; ++p) {
        std::vector<uint16_t> single(size_t(w) * h);
        ASSERT_EQ(ResizeImage16uC1(planes[p].data(), {W, H}, 2 * W, {0, 0, W, H}, single.data(), 2 * w,
                                   {0, 0, w, h}, xf, yf, 0, 0, InterpSuperSample, work.data()),
                  StatusNoError);
        EXPECT_EQ(out[p], single) << "plane " << p;
    }
}

} // namespace
