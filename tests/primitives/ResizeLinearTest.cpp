#include "ResizeGuardHelpers.h"
#include "ResizeInternals.h"
#include "VariantHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

namespace ri = resize_internals;

// ---------------------------------------------------------------------------
// Independent reference of the nearest and bilinear resizes, pixel by pixel.

template <typename T>
T SourceAt(const ResizeCall& c, const std::vector<uint8_t>& src, int64_t row, int64_t col, int ch)
{
    T v;
    std::memcpy(&v, &src[size_t(row * c.srcStep + (col * c.channels + ch) * int64_t(sizeof(T)))], sizeof(T));
    return v;
}

int32_t Q14(double t)
{
    return int32_t(t * 16384.0 + 1e-7);
}

// (1 - t) a + t b along one direction, as the border bands compute it.
template <typename T>
T Mix1D(T a, T b, double t)
{
    if constexpr (std::is_same_v<T, float>) {
        const float tf = float(t);
        return (1.0f - tf) * a + tf * b;
    } else {
        const int32_t f = Q14(t);
        return T(((16384 - f) * int32_t(a) + f * int32_t(b) + 8192) >> 14);
    }
}

template <typename T>
T BilinearReference(const ResizeCall& c, const std::vector<uint8_t>& src, int64_t x, int64_t y, int ch)
{
    const int64_t W = c.srcSize.width, H = c.srcSize.height;
    const double invX = 1.0 / c.xFactor, invY = 1.0 / c.yFactor;
    const double u = (double(x) + 0.5) * invX - 0.5 + (0.0 - c.xShift / c.xFactor);
    const double v = (double(y) + 0.5) * invY - 0.5 + (0.0 - c.yShift / c.yFactor);
    const double fu = std::floor(u), fv = std::floor(v);
    const double tu = u - fu, tv = v - fv;
    if (v < 0 || v >= H - 1) {
        const int64_t row = v < 0 ? 0 : H - 1;
        int64_t a = int64_t(fu), b = a + 1;
        if (fu < 0)
            a = b = 0;
        else if (fu > W - 2)
            a = b = W - 1;
        return Mix1D(SourceAt<T>(c, src, row, a, ch), SourceAt<T>(c, src, row, b, ch), tu);
    }
    if (u < 0 || u >= W - 1) {
        const int64_t col = u < 0 ? 0 : W - 1;
        return Mix1D(SourceAt<T>(c, src, int64_t(fv), col, ch), SourceAt<T>(c, src, int64_t(fv) + 1, col, ch), tv);
    }
    const int64_t r = int64_t(fv), k = int64_t(fu);
    auto at = [&](int64_t dr, int64_t dk) { return SourceAt<T>(c, src, r + dr, k + dk, ch); };
    if constexpr (std::is_same_v<T, float>) {
        const float fx = float(tu), fy = float(tv);
        const float upper = (at(0, 1) - at(0, 0)) * fx + at(0, 0);
        const float lower = (at(1, 1) - at(1, 0)) * fx + at(1, 0);
        return lower * fy + upper * (1.0f - fy);
    } else {
        const int32_t fx = Q14(tu), fy = Q14(tv);
        const bool bytes = std::is_same_v<T, uint8_t>;
        const int32_t round = bytes ? 128 : 8192, shift = bytes ? 8 : 14;
        auto pass = [&](int64_t dr) {
            return ((16384 - fx) * int32_t(at(dr, 0)) + fx * int32_t(at(dr, 1)) + round) >> shift;
        };
        const int32_t upper = pass(0), lower = pass(1);
        if (bytes)
            return T((lower * fy + upper * (16384 - fy) + 524288) >> 20);
        return T((lower * fy + upper * (16384 - fy) + 8192) >> 14);
    }
}

// Nearest source index of destination coordinate `at`; rows and columns of
// whole groups of four (counted from the rectangle's start) add the offset
// before the 1e-10 bias, the others after.
int64_t NearestIndex(int64_t at, int64_t start, int64_t count, double factor, double shift, int64_t n)
{
    const double scaled = (double(at) + 0.5) * (1.0 / factor);
    const double offset = 0.0 - shift / factor;
    const bool grouped = at - start < (count & ~int64_t(3));
    const double c = grouped ? scaled + offset - 1e-10 : scaled - 1e-10 + offset;
    return int64_t(std::min(std::max(c, 0.0), double(n - 1)));
}

template <typename T>
std::vector<uint8_t> ReferenceResize(const ResizeCall& c, const std::vector<uint8_t>& src,
                                     const std::vector<uint8_t>& dstInit)
{
    std::vector<uint8_t> dst = dstInit;
    const ResizeRect r = ExpectedResizeRect(c);
    const int32_t mode = ResizeEffectiveMode(c.interpolation, c.srcSize);
    for (int64_t y = r.y0; y < r.y1; ++y)
        for (int64_t x = r.x0; x < r.x1; ++x)
            for (int ch = 0; ch < c.channels; ++ch) {
                T v;
                if (mode == InterpNearest)
                    v = SourceAt<T>(c, src,
                                    NearestIndex(y, r.y0, r.y1 - r.y0, c.yFactor, c.yShift, c.srcSize.height),
                                    NearestIndex(x, r.x0, r.x1 - r.x0, c.xFactor, c.xShift, c.srcSize.width), ch);
                else
                    v = BilinearReference<T>(c, src, x, y, ch);
                std::memcpy(&dst[size_t(y * c.dstStep + (x * c.channels + ch) * int64_t(sizeof(T)))], &v, sizeof(T));
            }
    return dst;
}

std::vector<uint8_t> Reference(const ResizeCall& c, const std::vector<uint8_t>& src,
                               const std::vector<uint8_t>& dstInit)
{
    switch (c.typeCode) {
    case ResizeType8u: return ReferenceResize<uint8_t>(c, src, dstInit);
    case ResizeType16u: return ReferenceResize<uint16_t>(c, src, dstInit);
    default: return ReferenceResize<float>(c, src, dstInit);
    }
}

// Runs a call in every variant and compares the whole destination with the
// reference, byte for byte.
void ExpectReference(const ResizeCall& c, uint32_t seed)
{
    SCOPED_TRACE(c.Describe());
    std::mt19937 rng(seed);
    const int32_t pixelBytes = ResizePixelBytes(c);
    std::vector<uint8_t> src(ResizeImageBytes(c.srcSize, c.srcStep, pixelBytes));
    FillResizeImage(src, c.typeCode, rng);
    std::vector<uint8_t> dstInit(ResizeImageBytes(c.dstSize, c.dstStep, pixelBytes));
    FillResizeImage(dstInit, ResizeType8u, rng);
    int32_t size = 0;
    ASSERT_EQ(ResizeBufferSize(c.srcRoi, c.dstRoi, c.channels, c.interpolation, &size), StatusNoError);
    const std::vector<uint8_t> expected = Reference(c, src, dstInit);
    ForEachVariant([&](int) {
        std::vector<uint8_t> dst = dstInit;
        std::vector<uint8_t> work(static_cast<size_t>(size));
        const PrimitiveStatus status = CallResizeEntry(c, src.data(), dst.data(), work.data());
        ASSERT_TRUE(status == StatusNoError || status == StatusNothingToDo) << status;
        size_t first = dst.size();
        for (size_t i = 0; i < dst.size() && first == dst.size(); ++i)
            if (dst[i] != expected[i])
                first = i;
        EXPECT_EQ(first, dst.size()) << "first differing byte " << first << " of " << dst.size();
    });
}

TEST(ResizeLinearTest, NearestAndBilinearEqualTheReferenceInEveryVariant)
{
    std::mt19937 rng(4242);
    // Cubic modes on sources narrower or lower than 4 pixels run bilinear.
    const int32_t modes[] = {InterpNearest, InterpLinear, InterpCubic, InterpCubicBC};
    for (int32_t mode : modes)
        for (int trial = 0; trial < 150; ++trial) {
            ResizeCall c = RandomResizeCall(rng, mode);
            if (mode != InterpNearest && mode != InterpLinear)
                c.srcSize.height = 1 + int(rng() % 3);
            c.srcRoi.y = std::min(c.srcRoi.y, c.srcSize.height - 1);
            ExpectReference(c, rng());
        }
}

TEST(ResizeLinearTest, WideImagesRunTheVectorLoopsLikeTheReference)
{
    std::mt19937 rng(99);
    for (int32_t type : {ResizeType8u, ResizeType16u, ResizeType32f})
        for (int32_t channels : {1, 3, 4}) {
            ResizeCall c;
            c.typeCode = type;
            c.channels = channels;
            c.interpolation = InterpLinear;
            c.srcSize = {157, 23};
            c.srcStep = c.srcSize.width * ResizePixelBytes(c) + 4;
            c.srcRoi = {0, 0, 157, 23};
            c.dstRoi = {0, 0, 301, 41};
            c.dstSize = {301, 41};
            c.dstStep = c.dstSize.width * ResizePixelBytes(c);
            c.xFactor = 301.0 / 157.0;
            c.yFactor = 41.0 / 23.0;
            ExpectReference(c, rng());
            c.xFactor = 0.7;
            c.yFactor = 0.45;
            ExpectReference(c, rng());
        }
}

// Source columns that a destination row reads, on a one-row 8u source whose
// values are their column numbers.
std::vector<int> NearestColumns(int32_t srcWidth, int32_t dstWidth, double factor, double shift)
{
    std::vector<uint8_t> src(static_cast<size_t>(srcWidth));
    for (int32_t i = 0; i < srcWidth; ++i)
        src[size_t(i)] = uint8_t(i);
    std::vector<uint8_t> dst(size_t(dstWidth), 0xEE);
    int32_t size = 0;
    const ImageRect srcRoi{0, 0, srcWidth, 1}, dstRoi{0, 0, dstWidth, 1};
    EXPECT_EQ(ResizeBufferSize(srcRoi, dstRoi, 1, InterpNearest, &size), StatusNoError);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    EXPECT_EQ(ResizeImage8uC1(src.data(), {srcWidth, 1}, srcWidth, srcRoi, dst.data(), dstWidth, dstRoi,
                              factor, 1.0, shift, 0.0, InterpNearest, work.data()),
              StatusNoError);
    return std::vector<int>(dst.begin(), dst.end());
}

TEST(ResizeLinearTest, NearestPicksTheColumnsOfItsRule)
{
    EXPECT_EQ(NearestColumns(2, 4, 2.0, 0.0), (std::vector<int>{0, 0, 1, 1}));
    // (j + 0.5) x 2 falls on a pixel edge: the bias picks the left pixel.
    EXPECT_EQ(NearestColumns(6, 3, 0.5, 0.0), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(NearestColumns(9, 3, 1.0 / 3.0, 0.0), (std::vector<int>{1, 4, 7}));
}

TEST(ResizeLinearTest, NearestNeverReadsPastTheLastColumnOrRow)
{
    // Factor 1/2 with a shift just short of a pixel centre: the second column
    // maps to 3 + 4e-11, one past this 3-pixel source (exactly allocated, so a
    // sanitizer sees any read beyond it). It reads the last column; the first
    // maps to 1 + 4e-11.
    EXPECT_EQ(NearestColumns(3, 2, 0.5, -7e-11), (std::vector<int>{1, 2}));
    const uint8_t column[3] = {10, 20, 30};
    std::vector<uint8_t> src(column, column + 3);
    uint8_t dst[2] = {0, 0};
    int32_t size = 0;
    ASSERT_EQ(ResizeBufferSize({0, 0, 1, 3}, {0, 0, 1, 2}, 1, InterpNearest, &size), StatusNoError);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    ASSERT_EQ(ResizeImage8uC1(src.data(), {1, 3}, 1, {0, 0, 1, 3}, dst, 1, {0, 0, 1, 2}, 1.0, 0.5, 0.0,
                              -7e-11, InterpNearest, work.data()),
              StatusNoError);
    EXPECT_EQ(dst[0], 20);
    EXPECT_EQ(dst[1], 30);
}

TEST(ResizeLinearTest, NearestCopiesFloatBitPatterns)
{
    const uint32_t patterns[4] = {0x7FC00001u, 0xFF800000u, 0x7F800000u, 0x80000000u};  // NaN, -inf, inf, -0
    std::vector<float> src(4);
    std::memcpy(src.data(), patterns, sizeof(patterns));
    std::vector<float> dst(8, 1.0f);
    int32_t size = 0;
    ASSERT_EQ(ResizeBufferSize({0, 0, 4, 1}, {0, 0, 8, 1}, 1, InterpNearest, &size), StatusNoError);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    ForEachVariant([&](int) {
        ASSERT_EQ(ResizeImage32fC1(src.data(), {4, 1}, 16, {0, 0, 4, 1}, dst.data(), 32, {0, 0, 8, 1}, 2.0,
                                   1.0, 0.0, 0.0, InterpNearest, work.data()),
                  StatusNoError);
        for (int j = 0; j < 8; ++j) {
            uint32_t bits;
            std::memcpy(&bits, &dst[size_t(j)], 4);
            EXPECT_EQ(bits, patterns[j / 2]) << "column " << j;
        }
    });
}

// ---------------------------------------------------------------------------
// The bilinear interior kernels on hand-made tables.

// One interior pixel from a 2 x 2 source with Q14 fractions fx and fy.
template <typename T>
T InteriorPixel(const T (&taps)[4], int16_t fx, int16_t fy)
{
    const int32_t rowOffsets[1] = {0}, colOffsets[1] = {0};
    const int16_t rowFractions[1] = {fy}, colFractions[2] = {int16_t(16384 - fx), fx};
    T dst = 0;
    if constexpr (std::is_same_v<T, uint8_t>) {
        uint16_t b0[4], b1[4];
        ri::ResizeLinearInterior8uC1(taps, &dst, 2, 1, 1, 1, rowOffsets, colOffsets, rowFractions,
                                     colFractions, b0, b1, 1, 1);
    } else if constexpr (std::is_same_v<T, uint16_t>) {
        uint16_t b0[4], b1[4];
        ri::ResizeLinearInterior16uC1(taps, &dst, 2, 1, 1, 1, rowOffsets, colOffsets, rowFractions,
                                      colFractions, b0, b1, 1, 1);
    }
    return dst;
}

TEST(ResizeLinearTest, FixedPointStagesRoundAsTheirRulesSay)
{
    // Both rows 0 and 1 at one half: each stage holds 32 (0.5 x 64), result 1.
    EXPECT_EQ(InteriorPixel<uint8_t>({0, 1, 0, 1}, 8192, 8192), 1);
    // Upper 0.5, lower 0: the exact 0.25 rounds down, the first stage keeping
    // steps of 1/64.
    EXPECT_EQ(InteriorPixel<uint8_t>({0, 1, 0, 0}, 8192, 8192), 0);
    // 16u rounds to whole values in each stage: 0.5 becomes 1, then 0.5 -> 1.
    EXPECT_EQ(InteriorPixel<uint16_t>({0, 1, 0, 0}, 8192, 8192), 1);
    EXPECT_EQ(InteriorPixel<uint16_t>({65535, 65535, 65535, 65535}, 5000, 11111), 65535);
    EXPECT_EQ(InteriorPixel<uint8_t>({255, 255, 255, 255}, 1, 16383), 255);
}

// A picture stored bottom-up (negative step) resizes like the same picture
// stored top-down.
TEST(ResizeLinearTest, InteriorKernelFollowsANegativeSourceStep)
{
    const int32_t w = 5, h = 4;
    std::vector<uint16_t> topDown(size_t(w * h));
    for (size_t i = 0; i < topDown.size(); ++i)
        topDown[i] = uint16_t(i * 977 % 65536);
    std::vector<uint16_t> bottomUp(topDown.size());
    for (int r = 0; r < h; ++r)
        std::memcpy(&bottomUp[size_t((h - 1 - r) * w)], &topDown[size_t(r * w)], size_t(w) * 2);
    // Destination rows read source rows 0, 0, 1, 2 (moving on by 0, 1, 1).
    const int rows[4] = {0, 0, 1, 2};
    const int16_t rowFractions[4] = {0, 9000, 16000, 100};
    const int32_t colOffsets[3] = {0, 1, 3};
    const int16_t colFractions[6] = {16384, 0, 8000, 8384, 1, 16383};
    auto run = [&](const uint16_t* origin, int32_t step) {
        int32_t rowOffsets[4];
        for (int i = 0; i < 4; ++i)
            rowOffsets[i] = rows[i] * step;
        std::vector<uint16_t> dst(12), b0(3), b1(3);
        ri::ResizeLinearInterior16uC1(origin, dst.data(), step, 3, 3, 4, rowOffsets, colOffsets,
                                      rowFractions, colFractions, b0.data(), b1.data(), 1, 1);
        return dst;
    };
    EXPECT_EQ(run(bottomUp.data() + (h - 1) * w, -w), run(topDown.data(), w));
}

// ---------------------------------------------------------------------------
// The bilinear border kernels.

TEST(ResizeLinearTest, BorderKernelsOfOneRowOrColumnSources)
{
    // A one-row source: every destination row is a border row read from row 0.
    const uint8_t row[3] = {10, 50, 90};
    std::vector<uint8_t> dst;
    ResizeCall c;
    c.interpolation = InterpLinear;
    c.srcSize = {3, 1};
    c.srcStep = 3;
    c.srcRoi = {0, 0, 3, 1};
    c.dstRoi = {0, 0, 6, 3};
    c.dstSize = {6, 3};
    c.dstStep = 6;
    c.xFactor = 2;
    c.yFactor = 3;
    dst.assign(18, 0);
    int32_t size = 0;
    ASSERT_EQ(ResizeBufferSize(c.srcRoi, c.dstRoi, 1, c.interpolation, &size), StatusNoError);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    ASSERT_EQ(CallResizeEntry(c, row, dst.data(), work.data()), StatusNoError);
    // u = -0.25, 0.25, 0.75, 1.25, 1.75, 2.25: clamped corners give the edge pixels.
    const uint8_t expected[6] = {10, 20, 40, 60, 80, 90};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dst[size_t(y * 6 + x)], expected[x]) << x << "," << y;

    // A one-column 32f source: the border pixels read column 0 twice and give
    // (1 - t) a + t a.
    const float column[2] = {1.0f / 3.0f, 7.0f};
    std::vector<float> out(8, -1.0f);
    ASSERT_EQ(ResizeBufferSize({0, 0, 1, 2}, {0, 0, 2, 4}, 1, InterpLinear, &size), StatusNoError);
    work.assign(size_t(size), 0);
    ASSERT_EQ(ResizeImage32fC1(column, {1, 2}, 4, {0, 0, 1, 2}, out.data(), 8, {0, 0, 2, 4}, 2.0, 2.0, 0.0,
                               0.0, InterpLinear, work.data()),
              StatusNoError);
    // v = -0.25 (top band: row 0 alone), 0.25 and 0.75 (middle rows, down the
    // column), 1.25 (bottom band: row 1 alone).
    const float t = 0.25f;
    EXPECT_EQ(out[0], (1.0f - 0.75f) * column[0] + 0.75f * column[0]);
    EXPECT_EQ(out[2], (1.0f - t) * column[0] + t * column[1]);
    EXPECT_EQ(out[4], (1.0f - 0.75f) * column[0] + 0.75f * column[1]);
    EXPECT_EQ(out[6], (1.0f - 0.75f) * column[1] + 0.75f * column[1]);
    EXPECT_EQ(out[2], out[3]);
}

TEST(ResizeLinearTest, SignedBorderMixRoundsHalvesUp)
{
    // Top band of a 2 x 1 signed source with column fraction one half.
    auto mix = [](int16_t a, int16_t b, int16_t fx) {
        const int16_t src[2] = {a, b};
        const int32_t rowOffsets[1] = {0}, colOffsets[1] = {0};
        const int16_t rowFractions[1] = {0}, colFractions[2] = {int16_t(16384 - fx), fx};
        int16_t dst = 0;
        ri::ResizeLinearBorder16sC1(src, &dst, 2, 1, {2, 1}, 1, 1, rowOffsets, colOffsets, rowFractions,
                                    colFractions, 1, 0, 0, 0, 1, 1);
        return dst;
    };
    EXPECT_EQ(mix(-1, -2, 8192), -1);
    EXPECT_EQ(mix(1, 2, 8192), 2);
    // A weight of 16384 gives the second tap alone.
    EXPECT_EQ(mix(-300, 1234, 16384), 1234);
}

TEST(ResizeLinearTest, BorderKernelKeepsTheFourthElementWithThreeChannels)
{
    // 8u pixels of four elements, three channels computed: 2 x 2 source, 3 x 3
    // destination, all of it border (every coordinate outside [0, 1)).
    const uint8_t src[16] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    const int32_t rowOffsets[3] = {-8, 0, 8};
    const int32_t colOffsets[3] = {-4, 0, 4};
    const int16_t rowFractions[3] = {4096, 8192, 4096};
    const int16_t colFractions[6] = {4096, 12288, 8192, 8192, 12288, 4096};
    std::vector<uint8_t> dst(36, 0xAB);
    ri::ResizeLinearBorder8uCn(src, dst.data(), 8, 12, {2, 2}, 3, 3, rowOffsets, colOffsets, rowFractions,
                               colFractions, 1, 1, 1, 1, 4, 3);
    for (int p = 0; p < 9; ++p)
        EXPECT_EQ(dst[size_t(4 * p + 3)], 0xAB) << "pixel " << p;
    EXPECT_EQ(dst[0], 10);                // top-left corner: pixel (0, 0)
    EXPECT_EQ(dst[4 + 1], 40);            // top row, middle column: (20 + 60) / 2
    EXPECT_EQ(dst[12 + 0], (10 + 90) / 2);  // left band of the middle row
    EXPECT_EQ(dst[32 + 2], 150);          // bottom-right corner: pixel (1, 1)
    EXPECT_EQ(dst[16], 0xAB);             // the interior is not the border's
}

} // namespace
