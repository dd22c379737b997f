// The super-sampling kernels called directly: worked cases of the fractional
// and whole-ratio reductions, the block kernels, the row padders and the row
// accumulators. Sources are allocated to the exact byte, so that a read past
// the rows a case allows shows under the sanitizers.
#include "ResizeInternals.h"
#include "VariantHelpers.h"
#include "primitives/SuperSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

namespace ri = resize_internals;

// Rows of samples packed without gaps, on one heap block of exactly their size.
template <typename T>
struct Rows
{
    explicit Rows(std::vector<std::vector<T>> rows) : width(int32_t(rows[0].size())), height(int32_t(rows.size()))
    {
        data.reset(new T[size_t(width) * height]);
        for (int32_t r = 0; r < height; ++r)
            std::memcpy(data.get() + size_t(r) * width, rows[r].data(), sizeof(T) * width);
    }
    int32_t step() const { return width * int32_t(sizeof(T)); }
    const T* get() const { return data.get(); }
    int32_t width, height;
    std::unique_ptr<T[]> data;
};

// A 16-byte aligned work row.
template <typename E>
struct WorkRow
{
    explicit WorkRow(size_t n) : raw(n + 8) {}
    E* get()
    {
        void* p = raw.data();
        size_t space = raw.size() * sizeof(E);
        return static_cast<E*>(std::align(16, sizeof(E), p, space));
    }
    std::vector<E> raw;
};

// ---------------------------------------------------------------------------
// Fractional ratios.

template <typename T>
std::vector<T> Fractional1(const Rows<T>& src, int32_t dstWidth, int32_t dstHeight, int32_t padTop,
                           int32_t padBottom, int32_t padLeft, int32_t padRight, double xCoverage,
                           double yCoverage, double invX, double invY, double area);

#define FRACTIONAL1(T, Kernel)                                                                    \
    template <>                                                                                   \
    std::vector<T> Fractional1<T>(const Rows<T>& src, int32_t dstWidth, int32_t dstHeight,       \
                                  int32_t padTop, int32_t padBottom, int32_t padLeft,             \
                                  int32_t padRight, double xCoverage, double yCoverage,           \
                                  double invX, double invY, double area)                          \
    {                                                                                             \
        std::vector<T> dst(size_t(dstWidth) * dstHeight);                                         \
        WorkRow<float> work(size_t(padLeft + src.width + padRight));                              \
        ri::Kernel(src.get(), dst.data(), src.step(), dstWidth * int32_t(sizeof(T)), src.width,   \
                   dstWidth, dstHeight, padTop, padBottom, padLeft, padRight, work.get(),         \
                   xCoverage, yCoverage, invX, invY, area);                                       \
        return dst;                                                                               \
    }
FRACTIONAL1(uint8_t, ResizeSuperSample8uC1)
FRACTIONAL1(int16_t, ResizeSuperSample16sC1)
FRACTIONAL1(float, ResizeSuperSample32fC1)
#undef FRACTIONAL1

TEST(SuperSampleKernelsTest, FractionalWorkedCase)
{
    // Row run: rows 0 and 1; columns: 0, 1 and half of 2; half of 2, 3 and 4.
    const Rows<uint8_t> src({{10, 20, 30, 40, 50}, {30, 40, 50, 60, 70}});
    EXPECT_EQ(Fractional1(src, 2, 1, 0, 0, 0, 0, 0.0, 0.0, 2.5, 2.0, 0.2), (std::vector<uint8_t>{28, 52}));
    const Rows<int16_t> neg({{-10, -20, -30, -40, -50}, {-30, -40, -50, -60, -70}});
    EXPECT_EQ(Fractional1(neg, 2, 1, 0, 0, 0, 0, 0.0, 0.0, 2.5, 2.0, 0.2), (std::vector<int16_t>{-28, -52}));
}

TEST(SuperSampleKernelsTest, IntegerResultsRoundHalvesAsTheirTypeSays)
{
    // One 2 x 2 block; v = block sum x area factor.
    const Rows<int16_t> neg({{-1, -2}, {-3, -4}}), mixed({{0, -1}, {-1, 0}}), posS({{1, 2}, {3, 4}});
    const Rows<uint8_t> pos({{1, 2}, {3, 4}});
    auto one16s = [](const Rows<int16_t>& r, double area) {
        return Fractional1(r, 1, 1, 0, 0, 0, 0, 0.0, 0.0, 2.0, 2.0, area)[0];
    };
    auto one8u = [](const Rows<uint8_t>& r, double area) {
        return Fractional1(r, 1, 1, 0, 0, 0, 0, 0.0, 0.0, 2.0, 2.0, area)[0];
    };
    EXPECT_EQ(one16s(neg, 0.25), -3);   // -2.5
    EXPECT_EQ(one16s(posS, 0.25), 3);   // 2.5
    EXPECT_EQ(one16s(neg, 0.24), -2);   // -2.4
    EXPECT_EQ(one16s(mixed, 0.2), 0);   // -0.4
    EXPECT_EQ(one8u(pos, 0.25), 3);     // 2.5
    EXPECT_EQ(one8u(pos, 0.24999), 2);  // 2.49975
}

TEST(SuperSampleKernelsTest, RunsShareTheirEdgeEntries)
{
    // 186 columns to 2: entries 0 .. 91 whole, 92 almost whole; the second run's
    // lead share (about 1.4e-14) is left out and it takes 93 .. 185 whole.
    const double inverse = 1.0 / (2.0 / 186.0);
    ri::SuperSampleRunWalk exact(0.0, inverse, 186);
    const ri::SuperSampleRun r0 = exact.Next(), r1 = exact.Next();
    EXPECT_EQ(inverse, 92.99999999999999);
    EXPECT_EQ(r0.lead, 0.0);
    EXPECT_EQ(r0.firstFull, 0);
    EXPECT_EQ(r0.count, 92);
    EXPECT_NEAR(r0.rest, 0.9999999999999858, 1e-15);
    EXPECT_EQ(r1.lead, 0.0);
    EXPECT_EQ(r1.firstFull, 93);
    EXPECT_EQ(r1.count, 93);
    EXPECT_EQ(r1.rest, 0.0);
    EXPECT_EQ(exact.Reach(), 186);

    // A uniform row of 186 stays uniform.
    const Rows<uint8_t> src({std::vector<uint8_t>(186, 77), std::vector<uint8_t>(186, 77)});
    EXPECT_EQ(Fractional1(src, 2, 1, 0, 0, 0, 0, 0.0, 0.0, inverse, 2.0, 2.0 / 186.0 / 2.0),
              (std::vector<uint8_t>{77, 77}));

    // Shares of exactly 1e-7 are left out; a rest share a little below 0 too,
    // and the next lead is then a little above 1.
    ri::SuperSampleRunWalk tiny(1e-7, 2.0, 100);
    EXPECT_EQ(tiny.Next().lead, 0.0);
    ri::SuperSampleRunWalk over(0.5, 2.5 - 5e-8, 100);
    const ri::SuperSampleRun a = over.Next(), b = over.Next();
    EXPECT_EQ(a.count, 2);  // floor(1e-7 + 2 - 5e-8)
    EXPECT_EQ(a.rest, 0.0); // -5e-8
    EXPECT_GT(b.lead, 1.0);
    EXPECT_EQ(b.firstFull, 4);
}

TEST(SuperSampleKernelsTest, PaddedEdgesRepeatTheEdgePixels)
{
    // One source row read twice (padBottom 1), so each column sum is 2 x value.
    const Rows<float> row({{8.0f, 16.0f, 24.0f, 32.0f}});
    // padLeft 1, coverage 0.5, ratio 2: pixel 0 = 0.5 a + a + 0.5 b.
    {
        const auto out = Fractional1(row, 2, 1, 0, 1, 1, 0, 0.5, 0.0, 2.0, 2.0, 0.25);
        EXPECT_EQ(out[0], (0.5f * 8 + 8 + 0.5f * 16) * 2 * 0.25f);
        EXPECT_EQ(out[1], (0.5f * 16 + 24 + 0.5f * 32) * 2 * 0.25f);
    }
    // padRight 1 on three columns: [a, b, c, c].
    {
        const Rows<float> three({{8.0f, 16.0f, 24.0f}});
        const auto out = Fractional1(three, 2, 1, 0, 1, 0, 1, 0.0, 0.0, 2.0, 2.0, 0.25);
        EXPECT_EQ(out[0], 12.0f);
        EXPECT_EQ(out[1], 24.0f);
    }
    // Three rows, ratio 2, padBottom 1: row 1 takes source row 2 twice; a
    // fourth row is never read (the block ends after row 2).
    {
        const Rows<float> src({{1.0f, 1.0f}, {3.0f, 3.0f}, {10.0f, 10.0f}});
        const auto out = Fractional1(src, 1, 2, 0, 1, 0, 0, 0.0, 0.0, 2.0, 2.0, 0.25);
        EXPECT_EQ(out[0], 2.0f);
        EXPECT_EQ(out[1], 10.0f);
    }
    // One row, one destination row, coverage 0.5, padTop 1 and padBottom 1:
    // weights 0.5, 1, 0.5, all on source row 0.
    {
        const Rows<float> src({{4.0f, 12.0f}});
        const auto out = Fractional1(src, 1, 1, 1, 1, 0, 0, 0.0, 0.5, 2.0, 2.0, 0.25);
        EXPECT_EQ(out[0], 8.0f);
    }
}

TEST(SuperSampleKernelsTest, ThreeChannelsWithAWiderStrideLeaveTheFourthSample)
{
    // Pixels four samples apart; the fourth source sample is NaN and must not
    // be read, the fourth destination sample must keep its value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Rows<float> src({{1, 2, 3, nan, 5, 6, 7, nan}, {9, 10, 11, nan, 13, 14, 15, nan}});
    std::vector<float> dst{-1, -1, -1, 42, -1, -1, -1, 42};
    WorkRow<float> work(8);
    ri::ResizeSuperSample32fC3(src.get(), dst.data(), src.step(), 32, 2, 1, 1, 0, 0, 0, 0, 4,
                               work.get(), 0.0, 0.0, 2.0, 2.0, 0.25);
    EXPECT_EQ(dst[0], 7.0f);
    EXPECT_EQ(dst[1], 8.0f);
    EXPECT_EQ(dst[2], 9.0f);
    EXPECT_EQ(dst[3], 42.0f);
    WorkRow<float> fwork(8);
    std::vector<float> fdst{-1, -1, -1, 42};
    ri::ResizeSuperSampleIntRatio32fC3(src.get(), fdst.data(), src.step(), 16, 2, 1, 1, 0, 0, 0, 0, 4,
                                       fwork.get(), 2.0, 2.0, 0.25);
    EXPECT_EQ(fdst, (std::vector<float>{7, 8, 9, 42}));
}

TEST(SuperSampleKernelsTest, FourChannelsReduceEachChannelOnItsOwn)
{
    const Rows<uint8_t> src({{0, 10, 200, 255, 4, 30, 100, 255}, {8, 50, 0, 255, 12, 70, 100, 255}});
    std::vector<uint8_t> dst(4);
    WorkRow<float> work(8);
    ri::ResizeSuperSample8uC4(src.get(), dst.data(), src.step(), 4, 2, 1, 1, 0, 0, 0, 0, work.get(),
                              0.0, 0.0, 2.0, 2.0, 0.25);
    EXPECT_EQ(dst, (std::vector<uint8_t>{6, 40, 100, 255}));
    WorkRow<int32_t> iwork(8);
    std::vector<uint8_t> idst(4);
    ri::ResizeSuperSampleIntRatio8uC4(src.get(), idst.data(), src.step(), 4, 2, 1, 1, 0, 0, 0, 0,
                                      iwork.get(), 2.0, 2.0, 0.25);
    EXPECT_EQ(idst, dst);
}

// ---------------------------------------------------------------------------
// Whole ratios.

template <typename T, typename E>
using IntKernel = void (*)(const T*, T*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t, E*, double, double, double);

template <typename T, typename E>
std::vector<T> Whole1(IntKernel<T, E> kernel, const Rows<T>& src, int32_t dstWidth, int32_t dstHeight,
                      int32_t padTop, int32_t padBottom, int32_t padLeft, int32_t padRight, double invX,
                      double invY, double area)
{
    std::vector<T> dst(size_t(dstWidth) * dstHeight);
    // Room for 64-bit entries.
    WorkRow<E> work(2 * size_t(padLeft + src.width + padRight) + 2);
    kernel(src.get(), dst.data(), src.step(), dstWidth * int32_t(sizeof(T)), src.width, dstWidth,
           dstHeight, padTop, padBottom, padLeft, padRight, work.get(), invX, invY, area);
    return dst;
}

TEST(SuperSampleKernelsTest, WholeRatioWorkedCases)
{
    const Rows<uint8_t> src({{1, 2, 3, 4}, {5, 6, 7, 8}});
    // Work row [6, 8, 10, 12], blocks [14, 22]: 3.5 and 5.5 round up.
    EXPECT_EQ(Whole1(ri::ResizeSuperSampleIntRatio8uC1, src, 2, 1, 0, 0, 0, 0, 2, 2, 0.25),
              (std::vector<uint8_t>{4, 6}));
    const Rows<int16_t> neg({{-1, -2, -3, -4}, {-5, -6, -7, -8}});
    EXPECT_EQ(Whole1(ri::ResizeSuperSampleIntRatio16sC1, neg, 2, 1, 0, 0, 0, 0, 2, 2, 0.25),
              (std::vector<int16_t>{-4, -6}));
    const Rows<int16_t> zero({{-1, 1}, {2, -2}});
    EXPECT_EQ(Whole1(ri::ResizeSuperSampleIntRatio16sC1, zero, 1, 1, 0, 0, 0, 0, 2, 2, 0.25),
              (std::vector<int16_t>{0}));
    // 4 x 4 blocks of 65535: block sums 1,048,560, nothing wraps.
    const Rows<uint16_t> white(std::vector<std::vector<uint16_t>>(4, std::vector<uint16_t>(8, 65535)));
    EXPECT_EQ(Whole1(ri::ResizeSuperSampleIntRatio16uC1, white, 2, 1, 0, 0, 0, 0, 4, 4, 1.0 / 16),
              (std::vector<uint16_t>{65535, 65535}));
    // An inverse factor 1e-8 above 2 still gives ratio 2; 255 stays 255.
    const Rows<uint8_t> full({{255, 255}, {255, 255}});
    const double inv = 2.0 + 1e-8;
    EXPECT_EQ(Whole1(ri::ResizeSuperSampleIntRatio8uC1, full, 1, 1, 0, 0, 0, 0, inv, inv,
                                       1.0 / (inv * inv))[0],
              255);
}

TEST(SuperSampleKernelsTest, WholeRatioBandsRepeatEdgeRowsAndReadNoOthers)
{
    // Each row holds its index (times 10), so a destination value names the rows.
    auto rowsOf = [](int n) {
        std::vector<std::vector<uint16_t>> r;
        for (int i = 0; i < n; ++i)
            r.push_back({uint16_t(10 * i)});
        return Rows<uint16_t>(r);
    };
    const auto k = ri::ResizeSuperSampleIntRatio16uC1;
    // Ratio 4, 7 rows, padBottom 1: rows 0-3, then 4, 5, 6, 6.
    EXPECT_EQ(Whole1(k, rowsOf(7), 1, 2, 0, 1, 0, 0, 1.0, 4, 1.0 / 4),
              (std::vector<uint16_t>{15, 53}));
    // Ratio 2, two rows, padTop 1 and padBottom 1: row 0 twice, row 1 twice.
    EXPECT_EQ(Whole1(k, rowsOf(2), 1, 2, 1, 1, 0, 0, 1.0, 2, 1.0 / 2),
              (std::vector<uint16_t>{0, 10}));
    // One band, ratio 2, padTop 1: row 0 twice; row 1 is not read (one row given).
    EXPECT_EQ(Whole1(k, rowsOf(1), 1, 1, 1, 0, 0, 0, 1.0, 2, 1.0 / 2),
              (std::vector<uint16_t>{0}));
    // One band, ratio 4, padBottom 2: rows 0, 1, 1, 1.
    EXPECT_EQ(Whole1(k, rowsOf(2), 1, 1, 0, 2, 0, 0, 1.0, 4, 1.0 / 4),
              (std::vector<uint16_t>{8}));
    // Columns: padLeft 1 makes [a, a, b, ...], padRight 1 on three columns [a, b, c, c].
    const Rows<uint16_t> cols({{10, 20, 30}});
    EXPECT_EQ(Whole1(k, cols, 2, 1, 0, 1, 1, 0, 2, 2, 0.25),
              (std::vector<uint16_t>{10, 25}));
    EXPECT_EQ(Whole1(k, cols, 2, 1, 0, 1, 0, 1, 2, 2, 0.25),
              (std::vector<uint16_t>{15, 30}));
}

TEST(SuperSampleKernelsTest, FloatWholeRatiosPassInfinitiesAndNaN)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const auto k = ri::ResizeSuperSampleIntRatio32fC1;
    // Ratios 2 and 2 go to the block kernel: a block summing to 1.0 gives 0.25
    // exactly, a block holding a NaN gives NaN.
    const Rows<float> two({{0.25f, 0.25f, inf, 3.0f}, {0.25f, 0.25f, nan, 1.0f}});
    auto out = Whole1(k, two, 2, 1, 0, 0, 0, 0, 2, 2, 0.25);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_TRUE(std::isnan(out[1]));
    // Ratios 3 and 2 take the general path: +inf with -inf gives NaN.
    const Rows<float> three({{0.25f, 0.25f, 0.25f, inf, 3.0f, 1.0f}, {0.0f, 0.0f, 0.0f, -inf, 1.0f, 1.0f}});
    out = Whole1(k, three, 2, 1, 0, 0, 0, 0, 3, 2, 1.0 / 6);
    EXPECT_EQ(out[0], 0.125f);
    EXPECT_TRUE(std::isnan(out[1]));
    // +inf without -inf or NaN stays +inf.
    const Rows<float> infs({{inf, 1.0f}, {2.0f, 3.0f}});
    EXPECT_EQ(Whole1(k, infs, 1, 1, 0, 0, 0, 0, 2, 2, 0.25)[0], inf);
}

TEST(SuperSampleKernelsTest, WholeRatioThreeChannelsWithAWiderStride)
{
    const Rows<uint8_t> src({{1, 2, 3, 99, 5, 6, 7, 99}, {9, 10, 11, 99, 13, 14, 15, 99}});
    std::vector<uint8_t> dst{0, 0, 0, 42};
    WorkRow<int32_t> work(8);
    ri::ResizeSuperSampleIntRatio8uC3(src.get(), dst.data(), src.step(), 4, 2, 1, 1, 0, 0, 0, 0, 4,
                                      work.get(), 2.0, 2.0, 0.25);
    EXPECT_EQ(dst, (std::vector<uint8_t>{7, 8, 9, 42}));
}

// ---------------------------------------------------------------------------
// Block kernels.

TEST(SuperSampleKernelsTest, BlockKernelWorkedCases)
{
    EXPECT_EQ(std::vector<int32_t>(ri::SuperSampleRatioMap, ri::SuperSampleRatioMap + 17),
              (std::vector<int32_t>{-1, -1, 0, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, 3}));
    EXPECT_EQ(ri::SuperSampleBlockTable[0], &ri::SuperSampleBlock32fC1X2Y2);
    EXPECT_EQ(ri::SuperSampleBlockTable[4 * 1 + 3], &ri::SuperSampleBlock32fC1X4Y16);
    EXPECT_EQ(ri::SuperSampleBlockTable[15], &ri::SuperSampleBlock32fC1X16Y16);

    const Rows<float> src({{1, 2, 3, 4}, {5, 6, 7, 8}});
    std::vector<float> dst(2);
    WorkRow<float> work(4);
    ri::SuperSampleBlock32fC1X2Y2(src.get(), dst.data(), src.step(), 8, 4, 1, 0.25, work.get());
    EXPECT_EQ(dst, (std::vector<float>{3.5f, 5.5f}));

    // X 4, Y 2 on 8 x 4 and X 2, Y 4 on 4 x 8: each pixel the plain block mean.
    auto check = [&](int X, int Y, ri::SuperSampleBlockKernel kernel) {
        const int w = 2 * X, h = 2 * Y;
        std::vector<std::vector<float>> rows(h, std::vector<float>(w));
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                rows[r][c] = float(r * 16 + c);
        const Rows<float> s(rows);
        std::vector<float> out(4, -1);
        WorkRow<float> wk(w);
        kernel(s.get(), out.data(), s.step(), 8, w, 2, 1.0 / (X * Y), wk.get());
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                double sum = 0;
                for (int r = 0; r < Y; ++r)
                    for (int c = 0; c < X; ++c)
                        sum += rows[i * Y + r][j * X + c];
                EXPECT_EQ(out[i * 2 + j], float(sum / (X * Y))) << X << "x" << Y << " " << i << "," << j;
            }
    };
    check(4, 2, ri::SuperSampleBlock32fC1X4Y2);
    check(2, 4, ri::SuperSampleBlock32fC1X2Y4);

    // dstHeight 0: nothing read (null source) or written.
    float untouched = 7;
    ri::SuperSampleBlock32fC1X2Y2(nullptr, &untouched, 8, 4, 4, 0, 0.25, work.get());
    EXPECT_EQ(untouched, 7);
}

TEST(SuperSampleKernelsTest, BlockSumsKeepTheirSinglePrecisionOrder)
{
    // A 16 x 16 block of values near 1e8: columns summed from the top in float,
    // then the column sums from the left, then one scaling in double; not a
    // double-precision sum. Through the entry, in every variant.
    std::vector<float> pixels(256);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            pixels[size_t(r * 16 + c)] = 1e8f + float((r * 7 + c * 13) % 23) * 8.0f;
    float t = 0.0f;
    for (int c = 0; c < 16; ++c) {
        float s = 0.0f;
        for (int r = 0; r < 16; ++r)
            s += pixels[size_t(r * 16 + c)];
        t += s;
    }
    const float ordered = float(double(t) * (1.0 / 256));
    const auto range = std::minmax_element(pixels.begin(), pixels.end());
    const float expected = std::min(std::max(ordered, *range.first), *range.second);
    double exact = 0;
    for (float v : pixels)
        exact += v;
    EXPECT_NE(expected, float(exact / 256));
    ForEachVariant([&](int) {
        float out = 0;
        std::vector<uint8_t> work(16 + 8 * 16);
        EXPECT_EQ(ResizeImage32fC1(pixels.data(), {16, 16}, 64, {0, 0, 16, 16}, &out, 4, {0, 0, 1, 1},
                                   1.0 / 16, 1.0 / 16, 0, 0, InterpSuperSample, work.data()),
                  StatusNoError);
        EXPECT_EQ(out, expected);
    });
}

// ---------------------------------------------------------------------------
// Padders and accumulators.

TEST(SuperSampleKernelsTest, PaddersCopyEdgePixels)
{
    std::vector<float> row{1, 2, 3, 0, 0, 0};
    ri::SuperSamplePadRow8uC1(row.data(), 3, 2, 1);
    EXPECT_EQ(row, (std::vector<float>{1, 1, 1, 2, 3, 3}));

    // Three channels, stride 4: the fourth entry of each pixel is not moved.
    std::vector<int32_t> c3{1, 2, 3, -9, 4, 5, 6, -9, 0, 0, 0, -7, 0, 0, 0, -7};
    ri::SuperSampleIntPadRow8uC3(c3.data(), 2, 1, 1, 4);
    EXPECT_EQ(c3, (std::vector<int32_t>{1, 2, 3, -9, 1, 2, 3, -9, 4, 5, 6, -7, 4, 5, 6, -7}));

    std::vector<float> c4{1, 2, 3, 4, 0, 0, 0, 0};
    ri::SuperSampleIntPadRow32fC4(c4.data(), 1, 0, 1);
    EXPECT_EQ(c4, (std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(SuperSampleKernelsTest, AccumulatorsAddRowsIntoTheWorkRow)
{
    {
        const Rows<uint8_t> src({{1, 2, 3, 4}, {5, 6, 7, 8}});
        std::vector<int32_t> work{100, 0, 0, 0};
        ri::SuperSampleAccumulateRows8uC1(src.get(), src.step(), 4, 2, work.data());
        EXPECT_EQ(work, (std::vector<int32_t>{106, 8, 10, 12}));
        // A step of 0 adds one row `rows` times; no rows add nothing.
        ri::SuperSampleAccumulateRows8uC1(src.get(), 0, 4, 3, work.data());
        EXPECT_EQ(work, (std::vector<int32_t>{109, 14, 19, 24}));
        ri::SuperSampleAccumulateRows8uC1(src.get(), src.step(), 4, 0, work.data());
        EXPECT_EQ(work, (std::vector<int32_t>{109, 14, 19, 24}));

        // Long rows take the vector paths: 40 pixels of 16-bit samples, 3 channels.
        std::vector<uint16_t> wide(2 * 120);
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = uint16_t(65535 - i * 37);
        std::vector<int32_t> sums(120, 1);
        ri::SuperSampleAccumulateRows16uC3(wide.data(), 240, 40, 2, sums.data(), 3);
        for (size_t i = 0; i < 120; ++i)
            EXPECT_EQ(sums[i], 1 + int32_t(wide[i]) + int32_t(wide[i + 120])) << i;

        const Rows<int16_t> s16({{-1, 2}, {-3, 4}});
        std::vector<int32_t> w16(2, 0);
        ri::SuperSampleAccumulateRows16sC1(s16.get(), s16.step(), 2, 2, w16.data());
        EXPECT_EQ(w16, (std::vector<int32_t>{-4, 6}));

        const Rows<float> f({{0.5f, 1.5f, 2.5f, 3.5f}, {1, 1, 1, 1}});
        std::vector<float> wf(4, 1.0f);
        ri::SuperSampleAccumulateRows32fC4(f.get(), f.step(), 1, 2, wf.data());
        EXPECT_EQ(wf, (std::vector<float>{2.5f, 3.5f, 4.5f, 5.5f}));
    }
}

} // namespace
