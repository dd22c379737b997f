/*
 * Tests the row-cached resize kernels from the bottom up: first the horizontal passes and vertical
 * blends on small rows with worked values, then the window of six filtered rows that the clamped
 * Lanczos kernel keeps while moving down the image, and last whole kernels against the interior
 * Lanczos and cubic ones. The comparisons take their kernels from per-variant tables, while the
 * worked cases call the baseline directly. The window tests rely on a global hook that reports
 * filtered rows, so it is set just before a call and cleared right after it.
 */
#include "ResizeInternals.h"
#include "VariantHelpers.h"
#include "primitives/ResizeLanczosRows.h"
#include "primitives/ResizeRowWindow.h"
#include "primitives/RowCachedKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

// The tables of the other processor builds.
#define DECLARE_TABLES(ns)                                                                         \
    namespace prim::ns {                                                                           \
    extern const prim::baseline::RowCachedKernel RowCachedKernelTable[12];                         \
    extern const prim::baseline::LanczosInteriorKernel LanczosInteriorTable[8];                    \
    extern const prim::baseline::CubicInteriorKernel CubicInteriorTable[8];                        \
    }
DECLARE_TABLES(sse3)
DECLARE_TABLES(ssse3)
DECLARE_TABLES(sse41)
#undef DECLARE_TABLES

namespace {

namespace ri = resize_internals;

// The three kernel tables of one processor variant. They point to static arrays and own nothing.
struct Tables
{
    const ri::RowCachedKernel* rowCached;
    const ri::LanczosInteriorKernel* lanczos;
    const ri::CubicInteriorKernel* cubic;
};

Tables TablesOf(int variant)
{
    switch (variant) {
    case CpuVariantSse3: return {prim::sse3::RowCachedKernelTable, prim::sse3::LanczosInteriorTable, prim::sse3::CubicInteriorTable};
    case CpuVariantSsse3: return {prim::ssse3::RowCachedKernelTable, prim::ssse3::LanczosInteriorTable, prim::ssse3::CubicInteriorTable};
    case CpuVariantSse41: return {prim::sse41::RowCachedKernelTable, prim::sse41::LanczosInteriorTable, prim::sse41::CubicInteriorTable};
    // Any other number, the baseline's included, falls back to the baseline tables.
    default: return {ri::RowCachedKernelTable, ri::LanczosInteriorTable, ri::CubicInteriorTable};
    }
}

ri::LanczosClampedKernel Clamped(const Tables& t, int type, bool oneChannel)
{
    // The table holds two kernel families with different signatures under one pointer type, so an
    // entry must be cast back to its own type before the call. Entries 0 to 5 are Lagrange and 6
    // to 11 clamped Lanczos; within a family the one-channel kernels come second. Type is 0 for
    // 8-bit, 1 for 16-bit and 2 for float, so one-channel 16-bit clamped Lanczos is entry 10.
    return reinterpret_cast<ri::LanczosClampedKernel>(t.rowCached[6 + (oneChannel ? 3 : 0) + type]);
}
ri::LagrangeInteriorKernel Lagrange(const Tables& t, int type, bool oneChannel)
{
    return reinterpret_cast<ri::LagrangeInteriorKernel>(t.rowCached[(oneChannel ? 3 : 0) + type]);
}

// ---------------------------------------------------------------------------
// The clamped horizontal passes.

std::vector<float> Weights6(std::initializer_list<float> w, size_t count)
{
    // Six weights per output column, stored one column after another, as the passes expect them.
    std::vector<float> out;
    for (size_t i = 0; i < count; ++i)
        out.insert(out.end(), w);
    return out;
}

TEST(RowCachedKernelsTest, ClampedPassWorkedRow)
{
    // The weights add up to 1 and apply to pixels x - 2 to x + 3. At x = 0 without a margin the
    // first three taps all read 10, giving 8.75 + 5 - 3.75 = 10.
    const std::vector<float> w = Weights6({0.125f, 0.25f, 0.5f, 0.25f, -0.125f, 0.0f}, 6);
    const int32_t idx[6] = {0, 1, 2, 3, 4, 5};
    // Margin 0: the row alone, allocated to the exact size.
    {
        std::unique_ptr<uint8_t[]> row(new uint8_t[6]{10, 20, 30, 40, 50, 60});
        std::vector<float> out(6, -1);
        ri::LanczosRowPassClamped8uC1(row.get(), idx, w.data(), out.data(), 6, 0, 6);
        EXPECT_EQ(out, (std::vector<float>{10, 16.25f, 25, 35, 46.25f, 55}));
    }
    // Margin 2: two zeros before column 0 are read as they are.
    {
        std::unique_ptr<uint16_t[]> row(new uint16_t[8]{0, 0, 10, 20, 30, 40, 50, 60});
        std::vector<float> out(6, -1);
        // The pointer goes to column 0, past the two margin pixels. Column 0 now gives 5 + 5 -
        // 3.75 = 6.25 instead of 10, while the right end is still clamped and stays at 55.
        ri::LanczosRowPassClamped16uC1(row.get() + 2, idx, w.data(), out.data(), 6, 2, 6);
        EXPECT_EQ(out, (std::vector<float>{6.25f, 15, 25, 35, 46.25f, 55}));
    }
    // Margin 1: pixel -1 takes w0 + w1 at x = 0; pixel -2 is never read.
    {
        std::unique_ptr<float[]> row(new float[7]{1000, 10, 20, 30, 40, 50, 60});
        std::vector<float> out(2, -1);
        ri::LanczosRowPassClamped32fC1(row.get() + 1, idx, w.data(), out.data(), 2, 1, 6);
        // Written in the pass's own order of operations, with the merged left taps added to the
        // sum of the others: 375 + 6.25 = 381.25.
        EXPECT_EQ(out[0], (0.125f + 0.25f) * 1000 + (((10 * 0.5f + 20 * 0.25f) + 30 * -0.125f) + 40 * 0.0f));
        EXPECT_EQ(out[1], ((((1000 * 0.125f + 10 * 0.25f) + 20 * 0.5f) + 30 * 0.25f) + 40 * -0.125f) + 50 * 0.0f);
    }
}

TEST(RowCachedKernelsTest, ClampedPassRunsAndTheirEnds)
{
    const int32_t W = 7;
    std::unique_ptr<float[]> row(new float[W]);
    // Powers of two in both row and weights make a wrongly clamped tap visible and keep the sums
    // exact in float. For index 0 the taps read pixels 0, 0, 0, 1, 2, 3, which gives 1 + 2 + 4 +
    // 16 + 64 + 256 = 343.
    for (int i = 0; i < W; ++i)
        row[size_t(i)] = float(1 << i);
    const std::vector<float> w = Weights6({1, 2, 4, 8, 16, 32}, 6);
    struct Case
    {
        std::vector<int32_t> idx;
        size_t written;  // outputs written before the pass ends
    };
    // The pass goes through the columns in runs that need the same clamping and does not return to
    // an earlier run. With seven pixels, indexes 4, 5 and 6 lack one, two and three pixels on the
    // right. In the third case 5 is followed by 4, which belongs to a run already left, so the
    // pass stops after two outputs even though 4 is a valid index.
    const Case cases[] = {
        {{0, 0, W - 1, W - 1}, 4},   // skips the middle runs
        {{1, 2, W, 3}, 2},           // an index beyond the row ends it there
        {{2, W - 2, W - 3, W - 1}, 2},  // falling back among the right-end runs
        {{0, 1, 1, 2, 3, 4}, 6},
    };
    for (const Case& c : cases) {
        std::vector<float> out(c.idx.size(), -7);
        ri::LanczosRowPassClamped32fC1(row.get(), c.idx.data(), w.data(), out.data(), int32_t(c.idx.size()), 0, W);
        for (size_t k = 0; k < out.size(); ++k) {
            if (k >= c.written) {
                // Every true result is positive here, so -7 can only mean that the output was not
                // written.
                EXPECT_EQ(out[k], -7) << "output " << k;
                continue;
            }
            // The value: every tap clamped into 0 .. W - 1 (exact in float here).
            double v = 0;
            for (int t = 0; t < 6; ++t) {
                const int q = std::min(std::max(c.idx[k] + t - 2, 0), W - 1);
                v += double(row[size_t(q)]) * w[size_t(t)];
            }
            EXPECT_EQ(out[k], float(v)) << "output " << k;
        }
    }
    // Width 0 writes nothing.
    float untouched = 3;
    ri::LanczosRowPassClamped32fC1(row.get(), cases[0].idx.data(), w.data(), &untouched, 0, 0, W);
    EXPECT_EQ(untouched, 3);
}

TEST(RowCachedKernelsTest, ClampedPassOrderAndThreeChannelsInFour)
{
    // Lowest tap first: 1e8 + 1 - 1e8 + 1 = 1 (from the highest tap down: 0).
    {
        // Neighbouring floats near 1e8 are 8 apart, so a 1 added to 1e8 is lost, whereas the 1
        // added after the cancellation survives. That makes the order of summation visible in the
        // result.
        std::unique_ptr<float[]> row(new float[8]{0, 0, 1e8f, 1, -1e8f, 1, 0, 0});
        const int32_t idx[1] = {4};
        const std::vector<float> w = Weights6({1, 1, 1, 1, 1, 1}, 1);
        float out = -1;
        ri::LanczosRowPassClamped32fC1(row.get(), idx, w.data(), &out, 1, 0, 8);
        EXPECT_EQ(out, 1.0f);
    }
    // Three channels in four-element pixels, exact-size row of 6 pixels whose
    // last element (pixel 5's fourth) is not even allocated: pixel 5 reads
    // elements 12 + c, 16 + c, 20 + c only.
    {
        std::unique_ptr<uint8_t[]> row(new uint8_t[23]);
        for (int i = 0; i < 23; ++i)
            row[size_t(i)] = uint8_t(i % 4 == 3 ? 250 : 10 * (i / 4) + i % 4);
        // Indexes count elements, not pixels, so 20 is pixel 5. The call asks for one output
        // pixel, which uses the first index and the first six weights.
        const int32_t idx[2] = {20, 0};
        const std::vector<float> w = Weights6({1, 2, 3, 4, 5, 6}, 2);
        std::vector<float> out(6, -1);
        ri::LanczosRowPassClamped8uC3(row.get(), 4, idx, w.data(), out.data(), 1, 0, 6);
        // The four taps at or beyond pixel 5 share one weight, 3 + 4 + 5 + 6 = 18. For channel 0
        // that is 18 * 50 + 30 + 2 * 40 = 1010; a fourth element, filled with 250, would show at
        // once.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(out[size_t(c)], float(((3 + 4) + 5) + 6) * float(50 + c) + (float(30 + c) * 1 + float(40 + c) * 2));
    }
}

// ---------------------------------------------------------------------------
// The Lagrange building blocks.

TEST(RowCachedKernelsTest, LagrangePassAndBlendValues)
{
    const uint8_t row[4] = {0, 255, 255, 0};
    const int32_t idx[1] = {1};
    const float t[1] = {0.5f};
    float out = 0;
    ri::LagrangeRowPass8uC1(row, 1, idx, t, &out);
    // At 0.5 the cubic weights are -0.0625, 0.5625, 0.5625 and -0.0625, so the two inner pixels
    // give 2 * 0.5625 * 255. The horizontal pass keeps this overshoot above 255; clamping belongs
    // to the blend.
    EXPECT_EQ(out, 286.875f);
    uint8_t d = 0;
    ri::LagrangeRowBlend8u(&d, 1, &out, &out, &out, &out, 0.5f);
    // Blending four equal rows gives back 286.875, which has to saturate instead of wrapping to a
    // small number.
    EXPECT_EQ(d, 255);
    const float b255[1] = {255}, b0[1] = {0}, b1[1] = {1};
    ri::LagrangeRowBlend8u(&d, 1, b255, b0, b0, b0, 0.5f);
    EXPECT_EQ(d, 0);  // s = -15.9375
    float f = 0;
    ri::LagrangeRowBlend32f(&f, 1, b1, b0, b0, b0, 0.5f);
    // The float blend has no range to clamp to, so the negative value comes through.
    EXPECT_EQ(f, -0.0625f);
}

// ---------------------------------------------------------------------------
// Windows of the clamped Lanczos kernels, seen through one-hot row weights:
// every source row is the constant 100 + its number, so a destination row
// whose weight is 1 on slot k shows the row in that slot.

struct WindowRun
{
    std::vector<std::vector<int>> windows;  // per destination row, slots 0 .. 5
    std::vector<int> passes;                // rows filtered, in order
};

// The hook receives nothing but a row pointer, so the list and the numbers needed to turn a
// pointer back into a row number have to live outside it.
std::vector<int> passedRows;
const float* hookOrigin = nullptr;
int32_t hookStep = 1;
void RecordRow(const void* row)
{
    // Dividing by the signed step makes this work in both directions: 16 floats before the origin
    // with step 8, or 16 after it with step -8, are both row -2. The cast limits the hook to float
    // sources.
    passedRows.push_back(int(std::lround(double(static_cast<const float*>(row) - hookOrigin) / hookStep)));
}

// Runs the clamped kernel six times over the same rows, once per window slot, and puts the six
// views together into full windows. The image has two real rows above row 0 whatever topMargin
// says, so a kernel that reads beyond the margin it was given shows up as a wrong row number, not
// as a stray read. With bottomUp the same rows are stored in reverse and read with a negative
// step.
WindowRun RunWindows(int32_t srcHeight, int32_t topMargin, const std::vector<int>& rows, bool singleStep, bool bottomUp = false)
{
    const int32_t width = 3, stride = 8, above = 2;
    const int32_t total = above + srcHeight;
    std::vector<float> image(size_t(total * stride));
    for (int32_t q = -above; q < srcHeight; ++q)
        for (int32_t x = 0; x < stride; ++x)
            image[size_t((bottomUp ? srcHeight - 1 - q : q + above) * stride + x)] = float(100 + q);
    const int32_t S = bottomUp ? -stride : stride;
    const float* src = &image[size_t((bottomUp ? srcHeight - 1 : above) * stride)];
    std::vector<int32_t> rowOffsets;
    for (int r : rows)
        rowOffsets.push_back(r * S);
    const int32_t colOffsets[width] = {2, 3, 4};
    // Weight 1 on the third tap makes the horizontal pass copy its pixel, so the row number
    // survives it unchanged.
    const std::vector<float> colWeights = Weights6({0, 0, 1, 0, 0, 0}, width);
    WindowRun run;
    for (int slot = 0; slot < 6; ++slot) {
        std::vector<float> rowWeights;
        for (size_t i = 0; i < rows.size(); ++i)
            for (int k = 0; k < 6; ++k)
                rowWeights.push_back(k == slot ? 1.0f : 0.0f);
        // Fresh buffers for each slot, so rows cached by the previous run cannot hide one that was
        // not filtered.
        std::vector<std::vector<float>> b(6, std::vector<float>(width, -1));
        std::vector<float> dst(rows.size() * width, -1);
        passedRows.clear();
        hookOrigin = src;
        hookStep = S;
        ri::ResizeRowPassHook = &RecordRow;
        ri::ResizeLanczosClamped32fC1(src, dst.data(), S, width, width, int32_t(rows.size()), rowOffsets.data(),
                                      colOffsets, rowWeights.data(), colWeights.data(), b[0].data(), b[1].data(),
                                      b[2].data(), b[3].data(), b[4].data(), b[5].data(), 2, topMargin, stride,
                                      srcHeight, singleStep ? 1 : 0, 1, 1);
        ri::ResizeRowPassHook = nullptr;
        // The slot changes only the blend weights, not which rows are filtered, so the first run's
        // list is enough.
        if (slot == 0)
            run.passes = passedRows;
        run.windows.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            run.windows[i].push_back(int(dst[i * width]) - 100);
    }
    return run;
}

TEST(RowCachedKernelsTest, ClampedWindowsHoldTheClampedRows)
{
    using W = std::vector<std::vector<int>>;
    struct Case
    {
        const char* name;
        int32_t srcHeight, topMargin;
        std::vector<int> rows;
        bool singleStep;
        W windows;
        std::vector<int> passes;
    };
    // The pass lists fix both the amount of work and its order. With single steps on, three rows
    // are filtered once each; with them off, each move down at the bottom edge filters row 2
    // again. A move of seven leaves no row in common with the old window of six, so the window is
    // refilled from its lowest row upwards, 10 down to 5.
    const Case cases[] = {
        {"one row", 1, 0, {0, 0}, true, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, {0}},
        {"one row, stepping off", 1, 0, {0}, false, {{0, 0, 0, 0, 0, 0}}, {0, 0}},
        {"top margin 0", 8, 0, {0}, true, {{0, 0, 0, 1, 2, 3}}, {0, 1, 2, 3}},
        {"top margin 1", 8, 1, {0}, true, {{-1, -1, 0, 1, 2, 3}}, {0, 1, 2, -1, 3}},
        {"top margin 2", 8, 2, {0}, true, {{-2, -1, 0, 1, 2, 3}}, {0, 1, 2, -2, -1, 3}},
        {"three rows, one step", 3, 0, {0, 1, 2}, true, {{0, 0, 0, 1, 2, 2}, {0, 0, 1, 2, 2, 2}, {0, 1, 2, 2, 2, 2}}, {0, 1, 2}},
        {"three rows, refiltered", 3, 0, {0, 1, 2}, false, {{0, 0, 0, 1, 2, 2}, {0, 0, 1, 2, 2, 2}, {0, 1, 2, 2, 2, 2}}, {0, 1, 2, 2, 2, 2}},
        {"last readable row", 9, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false, {}, {}},
        {"a move of seven", 12, 2, {0, 7}, false, {{-2, -1, 0, 1, 2, 3}, {5, 6, 7, 8, 9, 10}}, {0, 1, 2, -2, -1, 3, 10, 9, 8, 7, 6, 5}},
        {"a move of seven past the end", 9, 2, {0, 7}, false, {{-2, -1, 0, 1, 2, 3}, {5, 6, 7, 8, 8, 8}}, {0, 1, 2, -2, -1, 3, 8, 8, 8, 7, 6, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowRun run = RunWindows(c.srcHeight, c.topMargin, c.rows, c.singleStep);
        // A case without listed windows is checked by formula, and its passes are left unchecked.
        // For row 8 of 9 the window is 6, 7, 8, 8, 8, 8.
        if (!c.windows.empty()) {
            EXPECT_EQ(run.windows, c.windows);
            EXPECT_EQ(run.passes, c.passes);
        } else {
            // Every window is rows r - 2 .. r + 3 clamped to the readable frame.
            for (size_t i = 0; i < c.rows.size(); ++i)
                for (int k = 0; k < 6; ++k)
                    EXPECT_EQ(run.windows[i][size_t(k)], std::min(std::max(c.rows[i] - 2 + k, -2), c.srcHeight - 1))
                        << "row " << i << " slot " << k;
        }
        // Read bottom-up with a negative step: the same windows.
        EXPECT_EQ(RunWindows(c.srcHeight, c.topMargin, c.rows, c.singleStep, true).windows, run.windows);
    }
    // 0, 0, 1, 1, 2, 2 gives the same windows with single steps on and off.
    EXPECT_EQ(RunWindows(5, 0, {0, 0, 1, 1, 2, 2}, true).windows, RunWindows(5, 0, {0, 0, 1, 1, 2, 2}, false).windows);
}

// ---------------------------------------------------------------------------
// Against the driver's kernels.

template <typename T>
std::vector<T> RandomValues(std::mt19937& rng, size_t n)
{
    // Integers cover their full range; floats lie between -250 and 250 in steps of 1/40, so NaN
    // and infinity do not occur and differences can be measured.
    std::vector<T> v(n);
    for (T& x : v)
        x = std::is_same_v<T, float> ? T(float(rng() % 20001) / 40.0f - 250.0f) : T(rng());
    return v;
}

template <typename T>
void CompareLanczos(int type, std::mt19937& rng)
{
    // A 40 x 30 source; destination rows and columns whose taps all lie
    // inside, source indexes growing by 0 to 3.
    const int32_t w = 40, h = 30;
    for (int layout : {1, 3, 4, 43})
        for (int v : SupportedVariants()) {
            SCOPED_TRACE("type " + std::to_string(type) + " layout " + std::to_string(layout) + " variant " + std::to_string(v));
            const Tables tables = TablesOf(v);
            // Layout 43 stands for three channels in four-element pixels: the stride is 4, but the
            // fourth element must be left alone.
            const int32_t stride = layout == 43 ? 4 : layout, channels = layout == 43 ? 3 : layout;
            const std::vector<T> src = RandomValues<T>(rng, size_t(w * h * stride));
            std::vector<int32_t> rows, cols;
            // Taps reach from r - 2 to r + 3, so starting at 2 or more and stopping at h - 4 keeps
            // them inside. A growth of 0 repeats a source row, which exercises reuse of the
            // window.
            for (int32_t r = 2 + int32_t(rng() % 3); r <= h - 4; r += int32_t(rng() % 4))
                rows.push_back(r);
            for (int32_t c = 2 + int32_t(rng() % 3); c <= w - 4; c += int32_t(rng() % 3))
                cols.push_back(c);
            const int32_t W = int32_t(cols.size()), H = int32_t(rows.size());
            std::vector<int32_t> rowOffsets, rowRelative, colOffsets;
            for (int32_t r : rows) {
                rowOffsets.push_back(r * w * stride);
                rowRelative.push_back((r - rows[0]) * w * stride);
            }
            for (int32_t c : cols)
                colOffsets.push_back(c * (channels == 1 ? 1 : stride));
            std::vector<float> fractions, rowWeights(size_t(6 * H)), colWeights(size_t(6 * W));
            for (int32_t i = 0; i < std::max(W, H); ++i)
                fractions.push_back(float(rng() % 1000) / 1000.0f);
            // Weights come from the baseline for every variant, so a difference can only arise in
            // the kernels under test.
            ri::LanczosWeights(fractions.data(), H, rowWeights.data());
            ri::LanczosWeights(fractions.data(), W, colWeights.data());
            std::vector<std::vector<float>> b(6, std::vector<float>(size_t(W * 4)));
            const std::vector<T> init = RandomValues<T>(rng, size_t(W * H * stride));
            // Both outputs start from the same random contents, so an element neither kernel
            // writes stays comparable with init.
            std::vector<T> interior = init, clamped = init;
            const int index = (channels == 1 ? 4 : 0) + type;
            tables.lanczos[index](src.data(), interior.data(), w * stride, W * stride, W, H, rowOffsets.data(),
                                  colOffsets.data(), rowWeights.data(), colWeights.data(), b[0].data(), b[1].data(),
                                  b[2].data(), b[3].data(), b[4].data(), b[5].data(), stride, channels);
            // This kernel starts at the first source row used and takes offsets relative to it,
            // with the height reduced to match, while the interior kernel takes offsets from the
            // image origin. Margins of 2 are true here because the first row and column are at
            // least 2, so no tap is clamped.
            Clamped(tables, type, channels == 1)(src.data() + rowOffsets[0], clamped.data(), w * stride, W * stride, W,
                                                 H, rowRelative.data(), colOffsets.data(), rowWeights.data(),
                                                 colWeights.data(), b[0].data(), b[1].data(), b[2].data(), b[3].data(),
                                                 b[4].data(), b[5].data(), 2, 2, w, h - rows[0], 0, stride, channels);
            for (size_t k = 0; k < clamped.size(); ++k) {
                const double tolerance = std::is_same_v<T, float> ? 1e-3 : 1.0;
                // One-channel results may differ by one integer step, or by 0.001 in float; with
                // several channels the two kernels must agree bit for bit.
                if (channels == 1) {
                    ASSERT_LE(std::fabs(double(clamped[k]) - double(interior[k])), tolerance) << "element " << k;
                } else {
                    ASSERT_EQ(std::memcmp(&clamped[k], &interior[k], sizeof(T)), 0) << "element " << k;
                }
                if (layout == 43 && k % 4 == 3) {
                    ASSERT_EQ(std::memcmp(&clamped[k], &init[k], sizeof(T)), 0) << "fourth element " << k;
                }
            }
        }
}

TEST(RowCachedKernelsTest, UnclampedLanczosEqualsTheInteriorKernels)
{
    std::mt19937 rng(1115);
    CompareLanczos<uint8_t>(0, rng);
    CompareLanczos<uint16_t>(1, rng);
    CompareLanczos<float>(2, rng);
}

template <typename T>
void CompareLagrange(int type, std::mt19937& rng)
{
    const int32_t w = 30, h = 25;
    for (int layout : {1, 3, 4, 43})
        for (int v : SupportedVariants()) {
            SCOPED_TRACE("type " + std::to_string(type) + " layout " + std::to_string(layout) + " variant " + std::to_string(v));
            const Tables tables = TablesOf(v);
            const int32_t stride = layout == 43 ? 4 : layout, channels = layout == 43 ? 3 : layout;
            const std::vector<T> src = RandomValues<T>(rng, size_t(w * h * stride));
            std::vector<int32_t> rowOffsets, colOffsets;
            // Four taps reach from r - 1 to r + 2, hence the limits 1 and h - 3. Growth of up to 5
            // covers repeated rows, overlapping windows and moves that share no row.
            for (int32_t r = 1; r <= h - 3; r += int32_t(rng() % 6))
                rowOffsets.push_back(r * w * stride);
            for (int32_t c = 1; c <= w - 3; c += int32_t(rng() % 3))
                colOffsets.push_back(c * (channels == 1 ? 1 : stride));
            const int32_t W = int32_t(colOffsets.size()), H = int32_t(rowOffsets.size());
            std::vector<float> rowT, colT, rowWeights(size_t(4 * H)), colWeights(size_t(4 * W));
            for (int32_t i = 0; i < H; ++i)
                rowT.push_back(float(rng() % 1000) / 1000.0f);
            for (int32_t i = 0; i < W; ++i)
                colT.push_back(float(rng() % 1000) / 1000.0f);
            ri::CubicWeightsLagrange(rowT.data(), H, rowWeights.data());
            ri::CubicWeightsLagrange(colT.data(), W, colWeights.data());
            std::vector<std::vector<float>> b(4, std::vector<float>(size_t(W * 4)));
            const std::vector<T> init = RandomValues<T>(rng, size_t(W * H * stride));
            std::vector<T> cubic = init, lagrange = init;
            const int index = (channels == 1 ? 4 : 0) + type;
            tables.cubic[index](src.data(), cubic.data(), w * stride, W * stride, W, H, rowOffsets.data(),
                                colOffsets.data(), rowWeights.data(), colWeights.data(), b[0].data(), b[1].data(),
                                b[2].data(), b[3].data(), stride, channels);
            // The Lagrange kernel takes the bare fractions where the cubic one takes four weights
            // per row and column, so agreement also checks the weights it forms itself. Offsets
            // and source origin are the same for both.
            Lagrange(tables, type, channels == 1)(src.data(), lagrange.data(), w * stride, W * stride, W, H,
                                                  rowOffsets.data(), colOffsets.data(), rowT.data(), colT.data(),
                                                  b[0].data(), b[1].data(), b[2].data(), b[3].data(), stride, channels);
            for (size_t k = 0; k < lagrange.size(); ++k) {
                if (layout == 43 && k % 4 == 3) {
                    ASSERT_EQ(std::memcmp(&lagrange[k], &init[k], sizeof(T)), 0) << "fourth element " << k;
                    continue;
                }
                const double tolerance = std::is_same_v<T, float> ? 1e-3 : 1.0;
                ASSERT_LE(std::fabs(double(lagrange[k]) - double(cubic[k])), tolerance) << "element " << k;
            }
        }
}

TEST(RowCachedKernelsTest, LagrangeAgreesWithTheCubicKernels)
{
    std::mt19937 rng(1608);
    CompareLagrange<uint8_t>(0, rng);
    CompareLagrange<uint16_t>(1, rng);
    CompareLagrange<float>(2, rng);
}

TEST(RowCachedKernelsTest, LagrangeReadsBottomUpSourcesAlike)
{
    const int32_t w = 9, h = 12;
    std::mt19937 rng(3);
    const std::vector<uint16_t> topDown = RandomValues<uint16_t>(rng, size_t(w * h));
    std::vector<uint16_t> bottomUp(topDown.size());
    for (int r = 0; r < h; ++r)
        std::memcpy(&bottomUp[size_t((h - 1 - r) * w)], &topDown[size_t(r * w)], size_t(w) * 2);
    // The moves of 0, 1, 3, 1 and 2 rows mix reuse with partial refills. The taps stay within rows
    // 0 to 10 of 12.
    const std::vector<int> rows = {1, 1, 2, 5, 6, 8};
    const int32_t cols[3] = {1, 4, 6};
    const float colT[3] = {0.1f, 0.5f, 0.9f}, rowT[6] = {0.0f, 0.3f, 0.6f, 0.2f, 0.8f, 0.4f};
    auto run = [&](const uint16_t* origin, int32_t step) {
        std::vector<int32_t> offsets;
        for (int r : rows)
            offsets.push_back(r * step);
        std::vector<uint16_t> dst(3 * rows.size());
        std::vector<std::vector<float>> b(4, std::vector<float>(3));
        ri::ResizeLagrangeInterior16uC1(origin, dst.data(), step, 3, 3, int32_t(rows.size()), offsets.data(), cols,
                                        rowT, colT, b[0].data(), b[1].data(), b[2].data(), b[3].data(), 1, 1);
        return dst;
    };
    // Row 0 is the last one in the reversed copy, so the origin points there and the offsets
    // become negative. The results must be equal exactly, as the arithmetic does not depend on the
    // direction.
    EXPECT_EQ(run(bottomUp.data() + (h - 1) * w, -w), run(topDown.data(), w));
}

} // namespace
