/*
 * Checks the Lanczos resizer at three depths. Random calls through the entries and the driver are
 * compared with a slow reference, which maps each destination position to source taps and sums
 * them: bit for bit in the interior, within a tolerance near the edges. Hand-made tables then
 * drive the interior and border kernels directly to pin down rounding, tap clamping and the bands
 * written. A hook records in a shared list which source rows the interior filters, so tests that
 * read the list must hold a HookScope and run baseline code.
 */
#include "ResizeGuardHelpers.h"
#include "ResizeInternals.h"
#include "VariantHelpers.h"
#include "primitives/ResizeRowWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

// The Lanczos interior kernel tables of the other processor builds.
#define DECLARE_LANCZOS_TABLE(ns)                                                                  \
    namespace prim::ns {                                                                           \
    extern const prim::baseline::LanczosInteriorKernel LanczosInteriorTable[8];                    \
    }
// Each build keeps its table in its own namespace but with the baseline's kernel type, so
// InteriorTableOf can return any of them through one pointer type.
DECLARE_LANCZOS_TABLE(sse3)
DECLARE_LANCZOS_TABLE(ssse3)
DECLARE_LANCZOS_TABLE(sse41)
#undef DECLARE_LANCZOS_TABLE

namespace {

namespace ri = resize_internals;

enum : int32_t
{
    // RandomLanczosCall draws type codes 0 to 2 only, so in these tests code 3 reaches the resizer
    // through direct driver and kernel calls alone.
    Type16s = 3
};

// ---------------------------------------------------------------------------
// Independent reference: every destination pixel from its own coordinates.
// Pixels whose six row and six column taps lie inside the source (the
// interior) are computed in the kernels' float order and must match to the
// bit; the others are summed in double over the index clamped to -1 .. n - 1
// and each tap clamped into the source, and must match within float rounding.

struct Source
{
    // Not owned: the buffer must outlive the Source.
    const uint8_t* bytes;
    ImageSize size;
    int32_t step;  // bytes
    // Elements from one pixel to the next. It may exceed the number of channels checked, as with
    // three channels in four-element pixels.
    int32_t pixelStride;
    int32_t typeCode;
};

struct Mapping
{
    // The rectangle is in destination pixels. The doubles below lead back from it: source =
    // (destination + 0.5) * inv - 0.5 + offset.
    int32_t dstX, dstY, width, height;
    double invX, invY, xOffset, yOffset;
};

// Turns a call's factor and shift into the inverse mapping. Factor 2 with shift 3 gives inverse
// 0.5 and offset -1.5, so destination pixel 3 lands at 3.5 * 0.5 - 0.5 - 1.5 = -0.25, where pixel
// 0 lands without a shift. Subtracting from 0.0 makes the offset of an unshifted call +0, where a
// unary minus would give -0.
Mapping MappingOf(const ResizeCall& c)
{
    const ResizeRect r = ExpectedResizeRect(c);
    return {int32_t(r.x0),  int32_t(r.y0),        int32_t(r.x1 - r.x0),        int32_t(r.y1 - r.y0),
            1.0 / c.xFactor, 1.0 / c.yFactor, 0.0 - c.xShift / c.xFactor, 0.0 - c.yShift / c.yFactor};
}

struct AxisTap
{
    int64_t index;
    float w[6];
    bool inside;
};

// Finds the source index, the six weights and the interior flag of one destination row or column.
// At position 7 with inverse 0.5 and offset 0 the coordinate is 7.5 * 0.5 - 0.5 = 3.25: index 3,
// fraction 0.25, taps 1 to 6. That is inside for a source of 7 or more.
AxisTap TapOf(int64_t at, double inverse, double offset, int32_t n)
{
    const double raw = (double(at) + 0.5) * inverse - 0.5 + offset;
    // Bounds far-off coordinates before the floor is turned into an integer; the bounds lie
    // outside the source, so they never make a coordinate count as inside.
    const double c = std::min(std::max(raw, -4.0), double(n) + 3.0);
    const double whole = std::floor(c);
    AxisTap a;
    // Only the index is clamped here. The fraction still comes from the unclamped floor, so a
    // coordinate of -2.3 has index -1 but fraction 0.7, taken from -3.
    a.index = int64_t(std::min(std::max(whole, -1.0), double(n - 1)));
    const float t = float(c - whole);
    // The weights come from the resizer's own routine. The comparison therefore covers the
    // mapping, the choice of taps and the sums, and takes the weights as given.
    ri::LanczosWeights(&t, 1, a.w);
    // The taps run from index - 2 to index + 3. A coordinate of at least 2 keeps the first at 0 or
    // above, and one below n - 3 has a floor of at most n - 4, which keeps the last at n - 1 or
    // below. For n = 6 only index 2 qualifies; for n = 5 nothing does.
    a.inside = c >= 2.0 && c < n - 3.0;
    return a;
}

// The copy through memcpy reads a T from plain bytes with no alignment or aliasing demands, and
// the 64-bit row keeps the offset from overflowing 32 bits.
template <typename T>
float Element(const Source& s, int64_t row, int64_t col, int ch)
{
    T v;
    std::memcpy(&v, s.bytes + row * s.step + (col * s.pixelStride + ch) * int64_t(sizeof(T)), sizeof(T));
    return float(v);
}

// Turns a blended sum into the stored value. Floats pass unclamped. Integers round halves away
// from zero by adding or subtracting slightly more than 0.5 and truncating: 127.5 becomes 128, and
// for 16s -2.5 becomes -3 while -0.4 becomes 0.
template <typename T>
T StoreRule(double v)
{
    if constexpr (std::is_same_v<T, float>) {
        return T(v);
    } else {
        const double lo = std::is_same_v<T, int16_t> ? -32768 : 0;
        const double hi = std::is_same_v<T, uint8_t> ? 255 : std::is_same_v<T, int16_t> ? 32767 : 65535;
        const double r = std::is_same_v<T, int16_t> && !(v > 0) ? std::trunc((v - 1e-7) - 0.5)
                                                                : std::trunc(v + 0.5000001);
        // The clamp has to come before the cast, because converting a floating value that T cannot
        // hold is undefined behaviour.
        return T(std::min(std::max(r, lo), hi));
    }
}

struct Mismatches
{
    int64_t count = 0;
    // Both grow once per channel, so a pixel of four channels adds four.
    int64_t interior = 0, border = 0;  // pixels checked
    std::string first;
    void Add(int64_t x, int64_t y, int ch, double expected, double got, bool exact)
    {
        // Only the first mismatch is put into words; later ones just raise the count, so a wholly
        // wrong image still gives one readable message.
        if (count++ == 0)
            first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                    std::to_string(ch) + (exact ? " interior" : " border") + ": expected " +
                    std::to_string(expected) + ", got " + std::to_string(got);
    }
};

// The interior value in the kernels' order. oneChannelPass: the C1 pass (last
// tap first); tapZeroLast: the 16s blend.
template <typename T>
float InteriorValue(const Source& s, const AxisTap& row, const AxisTap& col, int ch, bool oneChannelPass,
                    bool tapZeroLast)
{
    // Filters the six rows across first, then blends the six results down. Float addition is not
    // associative, so the brackets are part of the expected value: another order, or multiply and
    // add fused into one step, can change the last bit and fail the exact comparison.
    float across[6];
    for (int k = 0; k < 6; ++k) {
        // Nothing is clamped here, so the caller may pass only taps whose inside flag is set.
        const int64_t r = row.index - 2 + k;
        auto x = [&](int q) { return Element<T>(s, r, col.index - 2 + q, ch); };
        const float* w = col.w;
        across[k] = oneChannelPass
                        ? ((((x(5) * w[5] + x(4) * w[4]) + x(3) * w[3]) + x(2) * w[2]) + x(1) * w[1]) + x(0) * w[0]
                        : ((((x(0) * w[0] + x(1) * w[1]) + x(2) * w[2]) + x(3) * w[3]) + x(4) * w[4]) + x(5) * w[5];
    }
    const float* w = row.w;
    if (tapZeroLast)
        return ((((across[1] * w[1] + across[2] * w[2]) + across[3] * w[3]) + across[4] * w[4]) +
                across[5] * w[5]) +
               across[0] * w[0];
    return ((((across[0] * w[0] + across[1] * w[1]) + across[2] * w[2]) + across[3] * w[3]) + across[4] * w[4]) +
           across[5] * w[5];
}

// Checks the rectangle of a Lanczos resize; dst is the rectangle's origin.
template <typename T>
Mismatches CheckAgainstReference(const Source& s, const Mapping& m, int channels, bool oneChannelKernel,
                                 const uint8_t* dst, int32_t dstStep, int32_t dstStride)
{
    Mismatches bad;
    const int32_t w = s.size.width, h = s.size.height;
    // Column taps depend on x alone, so they are worked out once and reused for each row.
    std::vector<AxisTap> cols(size_t(m.width));
    for (int32_t j = 0; j < m.width; ++j)
        cols[size_t(j)] = TapOf(m.dstX + j, m.invX, m.xOffset, w);
    for (int32_t i = 0; i < m.height; ++i) {
        const AxisTap row = TapOf(m.dstY + i, m.invY, m.yOffset, h);
        for (int32_t j = 0; j < m.width; ++j) {
            const AxisTap& col = cols[size_t(j)];
            for (int ch = 0; ch < channels; ++ch) {
                T got;
                // dstStep counts bytes, while dstStride counts elements and is scaled by the size
                // of T.
                std::memcpy(&got, dst + int64_t(i) * dstStep + (int64_t(j) * dstStride + ch) * int64_t(sizeof(T)),
                            sizeof(T));
                if (row.inside && col.inside) {
                    ++bad.interior;
                    const bool keepAlpha = dstStride != channels;
                    // For 16s the vertical sum adds tap 0 last, except in channel 0 of a pixel
                    // that has more elements than channels, where it runs from tap 0 to tap 5 as
                    // in the other types.
                    const bool zeroLast = std::is_same_v<T, int16_t> && !(keepAlpha && ch == 0);
                    const T expected = StoreRule<T>(double(InteriorValue<T>(s, row, col, ch, oneChannelKernel, zeroLast)));
                    // Comparing bytes is stricter than == for floats: +0 and -0 count as
                    // different.
                    if (std::memcmp(&expected, &got, sizeof(T)) != 0)
                        bad.Add(m.dstX + j, m.dstY + i, ch, double(expected), double(got), true);
                    continue;
                }
                ++bad.border;
                double sum = 0, magnitude = 0;
                for (int k = 0; k < 6; ++k) {
                    // With index -1 the taps -3 to 2 read rows 0, 0, 0, 0, 1, 2, so the edge row
                    // is repeated outwards.
                    const int64_t r = std::min<int64_t>(std::max<int64_t>(row.index - 2 + k, 0), h - 1);
                    for (int q = 0; q < 6; ++q) {
                        const int64_t cc = std::min<int64_t>(std::max<int64_t>(col.index - 2 + q, 0), w - 1);
                        const double term = double(row.w[k]) * double(col.w[q]) * Element<T>(s, r, cc, ch);
                        sum += term;
                        // Lanczos weights have both signs, so terms can cancel and leave a small
                        // sum. Rounding error follows the size of the terms, hence the sum of
                        // their absolute values. A magnitude of 255 allows 8 * 255 / 2^24, about
                        // 0.00012.
                        magnitude += std::fabs(term);
                    }
                }
                // Float rounding of the kernels' sums (merged weights and the
                // order of the additions are theirs to choose).
                const double tolerance = 8.0 * std::ldexp(magnitude, -24) + 1e-30;
                // Integers are accepted within the range that the slack allows after rounding. A
                // sum of 127.5 with slack 0.0001 accepts both 127 and 128, since either is a fair
                // result at the tie; a sum of 200.2 accepts 200 only.
                bool ok;
                if constexpr (std::is_same_v<T, float>)
                    ok = std::fabs(double(got) - sum) <= tolerance;
                else
                    ok = StoreRule<T>(sum - std::max(tolerance, 1e-5)) <= got &&
                         got <= StoreRule<T>(sum + std::max(tolerance, 1e-5));
                if (!ok)
                    bad.Add(m.dstX + j, m.dstY + i, ch, sum, double(got), false);
            }
        }
    }
    return bad;
}

Mismatches CheckRectangle(const Source& s, const Mapping& m, int channels, bool oneChannelKernel,
                          const uint8_t* dst, int32_t dstStep, int32_t dstStride)
{
    // Picks the element type for the templated check at run time. Any code without a case of its
    // own is read as 16s.
    switch (s.typeCode) {
    case ResizeType8u: return CheckAgainstReference<uint8_t>(s, m, channels, oneChannelKernel, dst, dstStep, dstStride);
    case ResizeType16u: return CheckAgainstReference<uint16_t>(s, m, channels, oneChannelKernel, dst, dstStep, dstStride);
    case ResizeType32f: return CheckAgainstReference<float>(s, m, channels, oneChannelKernel, dst, dstStep, dstStride);
    default: return CheckAgainstReference<int16_t>(s, m, channels, oneChannelKernel, dst, dstStep, dstStride);
    }
}

// A random Lanczos call: sources of 6 to 90 pixels, factors 0.2 to 8, shifts
// sometimes, padded steps, regions of interest now and then.
ResizeCall RandomLanczosCall(std::mt19937& rng)
{
    // Both ends are included. The numbers come straight from the generator, whose sequence the
    // standard fixes; the results of the standard distributions may differ between libraries.
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    auto real = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    ResizeCall c;
    c.typeCode = pick(0, 2);
    const int channelChoice[3] = {1, 3, 4};
    c.channels = channelChoice[pick(0, 2)];
    c.interpolation = InterpLanczos;
    const int e = ResizeElementBytes(c.typeCode);
    // Six is the smallest side on which TapOf can find an interior coordinate. The braces also
    // evaluate their elements from left to right, so the order of the two draws is fixed, which it
    // would not be for function arguments.
    c.srcSize = {pick(6, 90), pick(6, 90)};
    // The padding is a whole number of elements, so the row starts stay multiples of the element
    // size.
    c.srcStep = c.srcSize.width * ResizePixelBytes(c) + e * pick(0, 3);
    c.srcRoi = {0, 0, c.srcSize.width, c.srcSize.height};
    if (pick(0, 3) == 0) {
        c.srcRoi.x = pick(0, c.srcSize.width - 1);
        c.srcRoi.y = pick(0, c.srcSize.height - 1);
        // The size is drawn from what remains beyond the corner, so the region is never empty and
        // never leaves the source.
        c.srcRoi.width = pick(1, c.srcSize.width - c.srcRoi.x);
        c.srcRoi.height = pick(1, c.srcSize.height - c.srcRoi.y);
    }
    auto factor = [&]() {
        const double choices[5] = {1.0, 2.0, 0.5, 8.0, 0.2};
        // One draw in three takes a fixed factor from the list. The others are uniform in the
        // logarithm, which gives halving and doubling equal weight; a plain uniform draw from 0.2
        // to 8 would rarely shrink the image.
        return pick(0, 2) == 0 ? choices[pick(0, 4)] : std::exp(real(std::log(0.2), std::log(8.0)));
    };
    c.xFactor = factor();
    c.yFactor = factor();
    auto shift = [&]() { return pick(0, 2) == 0 ? real(-3.0, 3.0) : 0.0; };
    c.xShift = shift();
    c.yShift = shift();
    c.dstRoi.x = pick(0, 3);
    c.dstRoi.y = pick(0, 3);
    // The cap bounds the cost of a trial: 90 pixels at factor 8 would make 720 columns.
    c.dstRoi.width = std::min(int(std::ceil(c.srcSize.width * c.xFactor)) + pick(0, 4), 300);
    c.dstRoi.height = std::min(int(std::ceil(c.srcSize.height * c.yFactor)) + pick(0, 4), 300);
    c.dstSize = {c.dstRoi.x + c.dstRoi.width + pick(0, 2), c.dstRoi.y + c.dstRoi.height + pick(0, 2)};
    c.dstStep = c.dstSize.width * ResizePixelBytes(c) + e * pick(0, 3);
    // Lets the work buffer begin at any of 16 byte offsets.
    c.bufferOffset = pick(0, 15);
    return c;
}

// Calls the entry with a work buffer of the size the library asks for. The offset is added to the
// allocation, so the full size still remains behind the shifted start. The caller must have sized
// dst.
PrimitiveStatus RunEntry(const ResizeCall& c, const std::vector<uint8_t>& src, std::vector<uint8_t>& dst)
{
    int32_t size = 0;
    EXPECT_EQ(ResizeBufferSize(c.srcRoi, c.dstRoi, c.channels, c.interpolation, &size), StatusNoError);
    std::vector<uint8_t> work(size_t(size) + size_t(c.bufferOffset));
    return CallResizeEntry(c, src.data(), dst.data(), work.data() + c.bufferOffset);
}

TEST(ResizeLanczosTest, EntriesEqualTheReferenceInEveryVariant)
{
    std::mt19937 rng(16016);
    int64_t interior = 0, border = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const ResizeCall c = RandomLanczosCall(rng);
        SCOPED_TRACE(c.Describe());
        std::vector<uint8_t> src(ResizeImageBytes(c.srcSize, c.srcStep, ResizePixelBytes(c)));
        FillResizeImage(src, c.typeCode, rng);
        // Each variant starts from a copy of the same random bytes and returns the whole image, so
        // a stray write outside the rectangle in just one variant also shows as a difference.
        const std::vector<uint8_t> dstInit =
            RandomBytes(ResizeImageBytes(c.dstSize, c.dstStep, ResizePixelBytes(c)), rng());
        // The reference reads from the whole source, even when the call names a smaller srcRoi, so
        // taps may cross the edge of the region.
        const Source s{src.data(), c.srcSize, c.srcStep, c.channels, c.typeCode};
        const Mapping m = MappingOf(c);
        ExpectSameBytesInEveryVariant([&](int) {
            std::vector<uint8_t> dst = dstInit;
            const PrimitiveStatus status = RunEntry(c, src, dst);
            // With nothing to resize there is no rectangle to check, but the image is still
            // returned so that it can be compared between variants.
            if (ExpectedResizeRect(c).Empty()) {
                EXPECT_EQ(status, StatusNothingToDo);
                return dst;
            }
            EXPECT_EQ(status, StatusNoError);
            const Mismatches bad = CheckRectangle(
                s, m, c.channels, c.channels == 1,
                dst.data() + int64_t(m.dstY) * c.dstStep + int64_t(m.dstX) * ResizePixelBytes(c), c.dstStep,
                c.channels);
            EXPECT_EQ(bad.count, 0) << bad.first;
            // The totals run over trials, channels and variants. The lower limits after the loop
            // keep the test from passing merely because the random calls produced hardly any
            // pixels to check.
            interior += bad.interior;
            border += bad.border;
            return dst;
        });
    }
    // Both kinds of pixel were seen plenty.
    EXPECT_GT(interior, 100000);
    EXPECT_GT(border, 10000);
}

// ---------------------------------------------------------------------------
// Driver calls the entries never make: 16s, coordinates far outside, three
// channels in four-element pixels, planar data, bottom-up sources.

struct DriverCall
{
    int32_t typeCode = ResizeType8u;
    int32_t pixelStride = 1, channels = 1;
    // MakeDriverRun sizes the destination from the rectangle in m.
    ImageSize srcSize{6, 6};
    Mapping m{};
};

struct DriverRun
{
    // The run owns both images; the steps below are in bytes.
    std::vector<uint8_t> src, dst;
    int32_t srcStep = 0, dstStep = 0;
};

DriverRun MakeDriverRun(const DriverCall& d, std::mt19937& rng)
{
    DriverRun run;
    const int32_t e = ResizeElementBytes(d.typeCode);
    // One spare element per row keeps the step different from the row length, so code that
    // confuses the two reads wrong pixels.
    run.srcStep = d.srcSize.width * d.pixelStride * e + e;
    run.src.resize(size_t(run.srcStep) * size_t(d.srcSize.height));
    FillResizeImage(run.src, d.typeCode, rng);
    // The buffer ends exactly at the right and bottom edges of the rectangle. Only the rows above
    // it and the elements to its left are spare.
    run.dstStep = (d.m.dstX + d.m.width) * d.pixelStride * e;
    run.dst = RandomBytes(size_t(run.dstStep) * size_t(d.m.dstY + d.m.height), rng());
    return run;
}

// Runs the driver; a negative srcStep reads the source bottom-up from its
// last row (the picture stored upside down).
void CallDriver(const DriverCall& d, const void* src, int32_t srcStep, DriverRun& run)
{
    // The source rectangle is given as 1 x 1 whatever the real source is, so these calls rely on
    // the Lanczos work size following from the destination and the channels alone.
    const int64_t size =
        ri::ResizeBufferBytes({0, 0, 1, 1}, {0, 0, d.m.width, d.m.height}, d.channels, InterpLanczos);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    // The driver gets the start of the destination image together with dstX and dstY and finds the
    // rectangle itself. The last argument is 0 for interleaved data; the planar call in a later
    // test passes 1.
    EXPECT_EQ(ri::ResizeDriver(src, d.srcSize, srcStep, run.dst.data(), run.dstStep, d.m.dstX, d.m.dstY,
                               d.m.width, d.m.height, d.m.invX, d.m.invY, d.m.xOffset, d.m.yOffset, 0.0,
                               InterpLanczos, work.data(), d.pixelStride, d.channels, d.typeCode, 0),
              StatusNoError);
}

TEST(ResizeLanczosTest, DriverCallsOfEveryTypeLayoutAndStepEqualTheReference)
{
    std::mt19937 rng(4242);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    for (int trial = 0; trial < 64; ++trial) {
        DriverCall d;
        // Type and layout together repeat after 16 trials and the bottom-up choice after 3. As 16
        // and 3 share no factor, 48 trials meet every combination, and 64 are run.
        d.typeCode = trial % 4;
        // Pairs of pixel stride and channels; the last leaves one element of each pixel unused.
        const int layout[4][2] = {{1, 1}, {3, 3}, {4, 4}, {4, 3}};
        const int* l = layout[trial / 4 % 4];
        d.pixelStride = l[0];
        d.channels = l[1];
        d.srcSize = {pick(6, 40), pick(6, 40)};
        // The factors run from about 0.2 to about 4.95, evenly spread in the logarithm.
        const double fx = std::exp((rng() / 4294967296.0) * 3.2 - 1.6), fy = std::exp((rng() / 4294967296.0) * 3.2 - 1.6);
        // Offsets up to ten pixels beyond either edge.
        d.m = {pick(0, 3), pick(0, 3), pick(1, 90), pick(1, 90), 1.0 / fx, 1.0 / fy,
               (rng() / 4294967296.0) * 20.0 - 10.0, (rng() / 4294967296.0) * 20.0 - 10.0};
        const bool bottomUp = trial % 3 == 0;
        SCOPED_TRACE("trial " + std::to_string(trial) + (bottomUp ? " bottom-up" : ""));
        DriverRun run = MakeDriverRun(d, rng);
        const std::vector<uint8_t> before = run.dst;
        if (bottomUp) {
            std::vector<uint8_t> flipped(run.src.size());
            // Row y of the picture goes to stored row h - 1 - y. The driver starts at the last
            // stored row and steps backwards, so it sees the same picture, and the reference can
            // keep reading the unflipped run.src with a positive step.
            for (int32_t y = 0; y < d.srcSize.height; ++y)
                std::memcpy(&flipped[size_t(d.srcSize.height - 1 - y) * size_t(run.srcStep)],
                            &run.src[size_t(y) * size_t(run.srcStep)], size_t(run.srcStep));
            CallDriver(d, flipped.data() + size_t(d.srcSize.height - 1) * size_t(run.srcStep), -run.srcStep, run);
        } else {
            CallDriver(d, run.src.data(), run.srcStep, run);
        }
        const int32_t e = ResizeElementBytes(d.typeCode);
        const Source s{run.src.data(), d.srcSize, run.srcStep, d.pixelStride, d.typeCode};
        const Mismatches bad =
            CheckRectangle(s, d.m, d.channels, d.channels == 1,
                           run.dst.data() + d.m.dstY * run.dstStep + d.m.dstX * d.pixelStride * e, run.dstStep,
                           d.pixelStride);
        EXPECT_EQ(bad.count, 0) << bad.first;
        // Nothing outside the rectangle, nor the fourth element of (4, 3).
        for (int32_t y = 0; y < d.m.dstY + d.m.height; ++y)
            for (int32_t b = 0; b < run.dstStep; ++b) {
                // No upper limits are needed, because the buffer ends where the rectangle does.
                // For four-element pixels, b / e is the element within the row: with 2-byte
                // elements byte 14 is element 7, and 7 % 4 = 3 marks it as a fourth element that
                // must stay.
                const bool inside = y >= d.m.dstY && b >= d.m.dstX * d.pixelStride * e &&
                                    (d.channels == d.pixelStride || b / e % 4 != 3);
                if (!inside) {
                    // The assertion stops at the first changed byte instead of reporting each one.
                    ASSERT_EQ(run.dst[size_t(y * run.dstStep + b)], before[size_t(y * run.dstStep + b)])
                        << "byte " << b << " of row " << y;
                }
            }
    }
}

// Border and interior of each channel of an interleaved or planar resize equal
// the one-channel kernels on that plane, bit for bit (up to the interior's
// one-channel pass order).
TEST(ResizeLanczosTest, ChannelsEqualOneChannelRunsOnTheirPlanes)
{
    std::mt19937 rng(9191);
    for (int trial = 0; trial < 24; ++trial) {
        const int32_t type = trial % 4;
        const int32_t e = ResizeElementBytes(type);
        // Gives the layouts (3, 3), (4, 4) and (4, 3) in turn. Together with the four types they
        // repeat after 12 trials, so each pairing is run twice.
        const int32_t stride = trial % 3 == 0 ? 3 : 4, channels = trial % 3 == 2 ? 3 : stride;
        const ImageSize size{6 + int32_t(rng() % 20), 6 + int32_t(rng() % 20)};
        const Mapping m{0, 0, 1 + int32_t(rng() % 60), 1 + int32_t(rng() % 60),
                        std::exp((rng() / 4294967296.0) * 3 - 1.5), std::exp((rng() / 4294967296.0) * 3 - 1.5),
                        (rng() / 4294967296.0) * 6 - 3, (rng() / 4294967296.0) * 6 - 3};
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<uint8_t> src(size_t(size.width * size.height * stride * e));
        FillResizeImage(src, type, rng);
        // Sized for four channels, so that the same buffer serves the interleaved call and the
        // planar call after it.
        const int32_t work = int32_t(ri::ResizeBufferBytes({0, 0, 1, 1}, {0, 0, m.width, m.height}, 4, InterpLanczos));
        std::vector<uint8_t> buffer(size_t(work) + 64);
        std::vector<uint8_t> dst(size_t(m.width * m.height * stride * e), 0xCD);
        ASSERT_EQ(ri::ResizeDriver(src.data(), size, size.width * stride * e, dst.data(), m.width * stride * e, 0, 0,
                                   m.width, m.height, m.invX, m.invY, m.xOffset, m.yOffset, 0.0, InterpLanczos,
                                   buffer.data(), stride, channels, type, 0),
                  StatusNoError);
        // Planes through the planar driver call (the C1 kernels per plane).
        std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(channels)), out(static_cast<size_t>(channels));
        // For planar data the driver takes arrays with one pointer per channel in place of the
        // image pointers.
        const void* srcPlanes[4];
        void* dstPlanes[4];
        for (int ch = 0; ch < channels; ++ch) {
            planes[size_t(ch)].resize(size_t(size.width * size.height * e));
            // Copies element ch of each interleaved pixel into a tightly packed plane.
            for (int64_t p = 0; p < int64_t(size.width) * size.height; ++p)
                std::memcpy(&planes[size_t(ch)][size_t(p * e)], &src[size_t((p * stride + ch) * e)], size_t(e));
            out[size_t(ch)].assign(size_t(m.width * m.height * e), 0);
            srcPlanes[ch] = planes[size_t(ch)].data();
            dstPlanes[ch] = out[size_t(ch)].data();
        }
        // The steps are those of a single plane, and the channel count also stands in the place of
        // the pixel stride.
        ASSERT_EQ(ri::ResizeDriver(srcPlanes, size, size.width * e, dstPlanes, m.width * e, 0, 0, m.width,
                                   m.height, m.invX, m.invY, m.xOffset, m.yOffset, 0.0, InterpLanczos,
                                   buffer.data(), channels, channels, type, 1),
                  StatusNoError);
        for (int32_t y = 0; y < m.height; ++y)
            for (int32_t x = 0; x < m.width; ++x) {
                // Pixels inside on both axes are left out of the comparison: a plane sums its
                // column taps from 5 down to 0 and a multi-channel pixel from 0 up to 5, so their
                // last bits may differ.
                const bool inner = TapOf(x, m.invX, m.xOffset, size.width).inside &&
                                   TapOf(y, m.invY, m.yOffset, size.height).inside;
                for (int ch = 0; ch < channels; ++ch) {
                    const uint8_t* got = &dst[size_t(((y * m.width + x) * stride + ch) * e)];
                    const uint8_t* alone = &out[size_t(ch)][size_t((y * m.width + x) * e)];
                    if (!inner) {
                        ASSERT_EQ(std::memcmp(got, alone, size_t(e)), 0)
                            << "border pixel " << x << "," << y << " channel " << ch;
                    }
                }
                if (stride == 4 && channels == 3) {
                    ASSERT_EQ(dst[size_t(((y * m.width + x) * 4 + 3) * e)], 0xCD);
                }
            }
    }
}

// ---------------------------------------------------------------------------
// The interior kernels on hand-made tables.

const ri::LanczosInteriorKernel* InteriorTableOf(int variant)
{
    // Any index without a table of its own, the baseline's included, gets the baseline table.
    switch (variant) {
    case CpuVariantSse3: return prim::sse3::LanczosInteriorTable;
    case CpuVariantSsse3: return prim::ssse3::LanczosInteriorTable;
    case CpuVariantSse41: return prim::sse41::LanczosInteriorTable;
    default: return ri::LanczosInteriorTable;
    }
}

// Column 2 of a 6 x 6 source holds the six blended values; each of 37
// destination pixels reads it with column weights (0, 0, 1, 0, 0, 0), which
// the horizontal pass keeps exactly.
template <typename T>
double RoundedBlend(const ri::LanczosInteriorKernel* table, const float (&rowWeights)[6], const double (&column)[6])
{
    // 37 is not a multiple of 2, 4, 8 or 16, so a loop that works in blocks of such a size must
    // also run its leftover part. The check at the end requires all columns to agree.
    constexpr int32_t width = 37;
    // The filler 7 gets column weight 0, so it cannot reach the result.
    std::vector<T> src(36, T(7));
    for (int k = 0; k < 6; ++k)
        src[size_t(6 * k + 2)] = T(column[k]);
    std::vector<int32_t> colOffsets(width, 2);
    std::vector<float> colWeights;
    for (int j = 0; j < width; ++j)
        colWeights.insert(colWeights.end(), {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f});
    std::vector<std::vector<float>> b(6, std::vector<float>(width));
    // Offsets count elements and point at tap 2, not at the first tap: 12 is row 2 of a source 6
    // wide, so the kernel reads rows 0 to 5.
    const int32_t rowOffsets[1] = {12};
    std::vector<T> dst(width, T(99));
    // Entries 4 to 7 are used here for one channel, in the order 8u, 16u, 32f, 16s. Entry 0 is
    // called with several 8u channels in a later test.
    const int index = 4 + (std::is_same_v<T, uint8_t> ? 0 : std::is_same_v<T, uint16_t> ? 1
                           : std::is_same_v<T, float> ? 2 : 3);
    table[index](src.data(), dst.data(), 6, width, width, 1, rowOffsets, colOffsets.data(), rowWeights,
                 colWeights.data(), b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data(), 1,
                 1);
    for (int j = 1; j < width; ++j)
        EXPECT_EQ(dst[size_t(j)], dst[0]) << "column " << j;
    return double(dst[0]);
}

TEST(ResizeLanczosTest, BlendedValuesRoundAsTheStoreRulesSayInEveryVariant)
{
    const float halves[6] = {0, 0, 0.5f, 0.5f, 0, 0};
    const float lobes[6] = {0, -0.1f, 0.6f, 0.6f, -0.1f, 0};
    const float half[6] = {0, 0, 0.5f, 0, 0, 0};
    const float tenth[6] = {0, 0, 0.1f, 0, 0, 0};
    struct Case
    {
        int32_t type;
        // A reference to one of the arrays above, which must therefore outlive the cases.
        const float (&weights)[6];
        double column[6];
        double expected;
    };
    // The first case blends to 127.5 and must round up. The lobes give -0.1 * 510 = -51, which
    // must become 0, and 0.6 * 510 = 306, which must become 255; the 16u case reaches -13107 and
    // must also become 0. A store that wrapped instead of clamping would miss all three limits.
    const Case cases[] = {
        {ResizeType8u, halves, {0, 0, 127, 128, 0, 0}, 128},
        {ResizeType8u, lobes, {0, 255, 0, 0, 255, 0}, 0},
        {ResizeType8u, lobes, {255, 0, 255, 255, 0, 255}, 255},
        {ResizeType16u, lobes, {0, 65535, 0, 0, 65535, 0}, 0},
        {ResizeType32f, lobes, {0, 1, 0, 0, 1, 0}, double(-0.1f + -0.1f)},
        {Type16s, half, {0, 0, -5, 0, 0, 0}, -3},   // -2.5
        {Type16s, half, {0, 0, -1, 0, 0, 0}, -1},   // -0.5
        {Type16s, tenth, {0, 0, -4, 0, 0, 0}, 0},   // -0.4
        {Type16s, half, {0, 0, 0, 0, 0, 0}, 0},
        {Type16s, half, {0, 0, 5, 0, 0, 0}, 3},     // 2.5
    };
    for (int v : SupportedVariants()) {
        const ri::LanczosInteriorKernel* table = InteriorTableOf(v);
        for (const Case& c : cases) {
            SCOPED_TRACE("variant " + std::to_string(v) + " type " + std::to_string(c.type) + " expected " +
                         std::to_string(c.expected));
            switch (c.type) {
            case ResizeType8u: EXPECT_EQ(RoundedBlend<uint8_t>(table, c.weights, c.column), c.expected); break;
            case ResizeType16u: EXPECT_EQ(RoundedBlend<uint16_t>(table, c.weights, c.column), c.expected); break;
            // Floats are stored without a clamp, so the negative blend has to come through.
            case ResizeType32f: EXPECT_NEAR(RoundedBlend<float>(table, c.weights, c.column), -0.2, 1e-7); break;
            default: EXPECT_EQ(RoundedBlend<int16_t>(table, c.weights, c.column), c.expected); break;
            }
        }
    }
}

// Shared by RecordRow and the tests. The hook is a plain function pointer and carries no state, so
// the record has to live outside it.
std::vector<const void*> filteredRows;
void RecordRow(const void* row)
{
    filteredRows.push_back(row);
}

struct HookScope
{
    HookScope()
    {
        // Rows left over from an earlier test would otherwise be counted in this one.
        filteredRows.clear();
        ri::ResizeRowPassHook = &RecordRow;
    }
    // The destructor also runs when an assertion leaves the test early, so no later test is
    // recorded by accident. It sets the hook to null rather than to its former value, so scopes
    // must not be nested.
    ~HookScope() { ri::ResizeRowPassHook = nullptr; }
};

// A one-channel 16u interior two columns wide over source rows `rows`; the
// source starts at `origin`, rows `step` elements apart.
std::vector<uint16_t> InteriorOverRows(const uint16_t* origin, int32_t step, const std::vector<int>& rows, int first = 0)
{
    const int32_t height = int32_t(rows.size());
    std::vector<int32_t> rowOffsets;
    std::vector<float> rowWeights;
    for (int32_t i = 0; i < height; ++i) {
        // With a negative step the offsets are negative too, counted from an origin at the last
        // stored row.
        rowOffsets.push_back(rows[size_t(i)] * step);
        // Each destination row gets its own weights by moving a little from tap 3 to tap 1, with
        // the sum staying at 1. The parameter first lets a run of a single row repeat the weights
        // that row had at position first of a longer run.
        const float shift = 0.01f * float(first + i);
        rowWeights.insert(rowWeights.end(), {0.02f, -0.1f + shift, 0.55f, 0.6f - shift, -0.1f, 0.03f});
    }
    // Tap 2 of the two columns sits at 2 and 3, so together they read columns 0 to 6 and the
    // source must be at least 7 wide.
    const int32_t colOffsets[2] = {2, 3};
    const float colWeights[12] = {0.02f, -0.1f, 0.55f, 0.6f, -0.1f, 0.03f, 0.01f, 0.1f, 0.3f, 0.5f, 0.1f, -0.01f};
    std::vector<uint16_t> dst(size_t(2 * height));
    // The six row buffers hold the filtered source rows, each as wide as the destination.
    std::vector<std::vector<float>> b(6, std::vector<float>(2));
    ri::ResizeLanczosInterior16uC1(origin, dst.data(), step, 2, 2, height, rowOffsets.data(), colOffsets,
                                   rowWeights.data(), colWeights, b[0].data(), b[1].data(), b[2].data(), b[3].data(),
                                   b[4].data(), b[5].data(), 1, 1);
    return dst;
}

TEST(ResizeLanczosTest, WindowFiltersOnlyTheRowsThatEnter)
{
    const int32_t w = 7, h = 20;
    std::vector<uint16_t> topDown(size_t(w * h)), bottomUp(size_t(w * h));
    // 7919 is odd, so the 140 values are all different modulo 65536 and a row taken from the wrong
    // place changes the result.
    for (size_t i = 0; i < topDown.size(); ++i)
        topDown[i] = uint16_t(i * 7919 % 65536);
    for (int r = 0; r < h; ++r)
        std::memcpy(&bottomUp[size_t((h - 1 - r) * w)], &topDown[size_t(r * w)], size_t(w) * 2);
    struct Case
    {
        std::vector<int> rows;
        std::vector<int> filtered;
    };
    // A destination row at source row r needs rows r - 2 to r + 3. Going from 2 to 5 moves the
    // window from 0..5 to 3..8: rows 3, 4 and 5 stay in their buffers and 8, 7, 6 are filtered.
    // Going from 2 to 9 needs 7..12, which shares nothing with the old window.
    const Case cases[] = {
        // The first row filters six rows: five before the loop, r + 3 on it.
        {{2}, {0, 1, 2, 3, 4, 5}},
        // Enlarging 2x: the second row of each pair filters nothing.
        {{2, 2, 3, 3, 4, 4}, {0, 1, 2, 3, 4, 5, 6, 7}},
        // A move of three filters three, the farthest first; of seven, all six.
        {{2, 5}, {0, 1, 2, 3, 4, 5, 8, 7, 6}},
        {{2, 9}, {0, 1, 2, 3, 4, 5, 12, 11, 10, 9, 8, 7}},
    };
    for (const Case& c : cases) {
        HookScope hook;
        const std::vector<uint16_t> windowed = InteriorOverRows(topDown.data(), w, c.rows);
        std::vector<int> filtered;
        // Dividing the distance from the start by the row width gives the row, wherever in the row
        // the recorded pointer lies.
        for (const void* row : filteredRows)
            filtered.push_back(int((static_cast<const uint16_t*>(row) - topDown.data()) / w));
        EXPECT_EQ(filtered, c.filtered);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            // Computes the same row again with an empty window and the same weights. Equal results
            // show that the longer run kept its reused rows in the right order. These runs are
            // recorded as well, so the list is read out before them and cleared after them.
            const std::vector<uint16_t> alone = InteriorOverRows(topDown.data(), w, {c.rows[i]}, int(i));
            EXPECT_EQ(alone[0], windowed[2 * i]);
            EXPECT_EQ(alone[1], windowed[2 * i + 1]);
        }
        // The same picture stored bottom-up, read with a negative step.
        filteredRows.clear();
        EXPECT_EQ(InteriorOverRows(bottomUp.data() + (h - 1) * w, -w, c.rows), windowed);
        // The pointers lead into the other picture here, so only their number is compared.
        EXPECT_EQ(filteredRows.size(), c.filtered.size());
    }
}

TEST(ResizeLanczosTest, EachSourceRowIsFilteredOncePerResize)
{
    const int32_t saved = PrimitiveVariantIndex;
    // The former index is put back at the end, because the selection is global and would carry
    // over into other tests.
    SelectPrimitiveVariant(0);  // the hook is the baseline's
    for (double factor : {2.0, 1.37, 0.7, 0.3}) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        ResizeCall c;
        c.typeCode = ResizeType8u;
        c.channels = 3;
        c.interpolation = InterpLanczos;
        c.srcSize = {23, 41};
        c.srcStep = 23 * 3;
        c.srcRoi = {0, 0, 23, 41};
        c.xFactor = c.yFactor = factor;
        // Rounding up keeps the last partly covered row and column: 41 rows at 1.37 are 56.17, so
        // the height is 57.
        c.dstRoi = {0, 0, int(std::ceil(23 * factor)), int(std::ceil(41 * factor))};
        c.dstSize = {c.dstRoi.width, c.dstRoi.height};
        c.dstStep = c.dstSize.width * 3;
        std::vector<uint8_t> src = RandomBytes(size_t(c.srcStep) * 41, 5);
        std::vector<uint8_t> dst(size_t(c.dstStep) * size_t(c.dstSize.height));
        HookScope hook;
        ASSERT_EQ(RunEntry(c, src, dst), StatusNoError);
        std::vector<const void*> rows = filteredRows;
        ASSERT_FALSE(rows.empty());
        // adjacent_find only sees equal neighbours, so the row pointers are sorted first.
        std::sort(rows.begin(), rows.end());
        EXPECT_TRUE(std::adjacent_find(rows.begin(), rows.end()) == rows.end()) << "a row filtered twice";
        // An enlargement's interior needs every source row.
        if (factor == 2.0) {
            // At factor 2 the interior indexes run from 2 to 37. Their taps reach from row 0 to
            // row 40, which is all 41 rows. For the other factors only the absence of repeats is
            // checked.
            EXPECT_EQ(rows.size(), 41u);
        }
    }
    PrimitiveVariantIndex = saved;
}

TEST(ResizeLanczosTest, ThreeChannelsInFourElementPixelsLeaveTheFourthInEveryVariant)
{
    // Interior only: a 12 x 12 source, destination rows and columns 2 .. 8.
    const int32_t n = 12, width = 7, height = 7;
    std::vector<int32_t> rowOffsets, colOffsets;
    std::vector<float> weights;
    // The largest index, 8, reads up to 11, the last row and column of the source. One table of
    // weights serves both directions, and the varying first and last taps give each position
    // different weights.
    for (int i = 0; i < 7; ++i) {
        // Offsets count elements, so a row is n * 4 apart and a pixel 4.
        rowOffsets.push_back((2 + i) * n * 4);
        colOffsets.push_back((2 + i) * 4);
        weights.insert(weights.end(), {0.01f * i, -0.1f, 0.6f, 0.5f, -0.05f, 0.04f - 0.01f * i});
    }
    std::vector<uint8_t> src = RandomBytes(size_t(n * n * 4), 3);
    for (int v : SupportedVariants()) {
        SCOPED_TRACE("variant " + std::to_string(v));
        std::vector<uint8_t> four(size_t(width * height * 4), 0xAB), three = four;
        std::vector<std::vector<float>> b(6, std::vector<float>(size_t(width * 4)));
        // The same kernel runs with four channels and then with three, always with a pixel stride
        // of 4. Both images start with the same fill.
        for (int channels : {4, 3})
            InteriorTableOf(v)[0](src.data(), (channels == 4 ? four : three).data(), n * 4, width * 4, width, height,
                                  rowOffsets.data(), colOffsets.data(), weights.data(), weights.data(), b[0].data(),
                                  b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data(), 4, channels);
        // The first three elements of each pixel must match the four-channel run, and the fourth
        // must still hold the fill.
        for (size_t k = 0; k < three.size(); ++k)
            ASSERT_EQ(three[k], k % 4 == 3 ? 0xAB : four[k]) << "element " << k;
    }
}

// ---------------------------------------------------------------------------
// Border kernels called directly.

// Runs the 32f one-channel border kernel on a source whose pixel (x, y) is
// 100 y + x, with hand-made tables.
struct BorderCall
{
    ImageSize size{8, 8};
    std::vector<int32_t> rows, cols;  // indexes
    std::vector<float> rowWeights, colWeights;
    // Counts are cumulative from level to level: the third level includes the first two. Left
    // counts 1, 2, 3 with right counts 1, 1, 2 cover three columns on the left and two on the
    // right, not six and four.
    int32_t counts[12] = {};  // top1, bottom1, left1, right1, top2 .., top3 ..
};

// A one-hot result can be read back as a position: 203 is row 2, column 3. The source holds no
// negative value, so the default fill of -1 marks pixels the kernel did not write.
std::vector<float> RunBorder32f(const BorderCall& b, float fill = -1.0f)
{
    std::vector<float> src(size_t(b.size.width * b.size.height));
    for (int y = 0; y < b.size.height; ++y)
        for (int x = 0; x < b.size.width; ++x)
            src[size_t(y * b.size.width + x)] = float(100 * y + x);
    const int32_t W = int32_t(b.cols.size()), H = int32_t(b.rows.size());
    std::vector<int32_t> rowOffsets;
    // Row indexes outside the source are passed on unclamped; index -1 becomes the offset -width.
    for (int32_t r : b.rows)
        rowOffsets.push_back(r * b.size.width);
    std::vector<float> dst(size_t(W * H), fill);
    const int32_t* c = b.counts;
    // The column weights come before the row weights here, the reverse of the interior kernels.
    // Both are float pointers, so a swap would still compile.
    ri::ResizeLanczosBorder32fC1(src.data(), dst.data(), b.size.width, W, b.size, W, H, rowOffsets.data(),
                                 b.cols.data(), b.colWeights.data(), b.rowWeights.data(), c[0], c[1], c[2], c[3],
                                 c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], 1, 1);
    return dst;
}

// Gives each of count positions six weights, 1 on the chosen tap and 0 elsewhere, so that a blend
// returns one source pixel exactly.
std::vector<float> OneHot(int tap, size_t count)
{
    std::vector<float> w;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 6; ++k)
            w.push_back(k == tap ? 1.0f : 0.0f);
    return w;
}

TEST(ResizeLanczosTest, BorderTapCasesReadTheClampedColumns)
{
    // One top outer row reading source row 2 (row weight on tap 5), columns
    // with indexes -3, -1, 0, 1, 2, n - 4, n - 3, n - 2, n - 1, n; for each tap
    // k a one-hot column weight shows the column it reads.
    const int32_t n = 8;
    BorderCall b;
    b.size = {n, 8};
    b.rows = {-1};
    b.cols = {-3, -1, 0, 1, 2, n - 4, n - 3, n - 2, n - 1, n};
    // Index -1 with tap 5 reads row -1 - 2 + 5 = 2, which gives the 200 in the expected values.
    b.rowWeights = OneHot(5, 1);
    b.counts[0] = b.counts[4] = b.counts[8] = 1;  // one top outer row
    // The index is clamped to -1 .. n - 1 before the taps are clamped. So -3 reads the same
    // columns as -1, ending in 1 and 2; clamping the taps alone would give column 0 six times.
    const int expected[10][6] = {
        {0, 0, 0, 0, 1, 2}, {0, 0, 0, 0, 1, 2}, {0, 0, 0, 1, 2, 3}, {0, 0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5},
        {2, 3, 4, 5, 6, 7}, {3, 4, 5, 6, 7, 7}, {4, 5, 6, 7, 7, 7}, {5, 6, 7, 7, 7, 7}, {5, 6, 7, 7, 7, 7},
    };
    for (int k = 0; k < 6; ++k) {
        b.colWeights = OneHot(k, b.cols.size());
        const std::vector<float> got = RunBorder32f(b);
        for (size_t j = 0; j < b.cols.size(); ++j)
            EXPECT_EQ(got[j], 200.0f + float(expected[j][k])) << "column index " << b.cols[j] << " tap " << k;
    }
    // Bottom rows take their rows from the index: n - 1 and beyond, n - 2,
    // n - 3 (one-hot row weights, column index 3 with a one-hot weight on 2).
    BorderCall bottom;
    bottom.size = {n, n};
    bottom.rows = {n - 3, n - 2, n - 1, n + 4};
    bottom.cols = {3};
    bottom.colWeights = OneHot(2, 1);
    // All four rows belong to the bottom band, so no row is left for the side bands.
    bottom.counts[9] = 4;  // bottom band count
    bottom.counts[1] = 2;
    // For index n - 3 = 5 the taps 3 to 8 end in 7, 7. Index n + 4 is first brought back to 7 and
    // so reads the same rows as n - 1.
    const int rowsRead[4][6] = {{3, 4, 5, 6, 7, 7}, {4, 5, 6, 7, 7, 7}, {5, 6, 7, 7, 7, 7}, {5, 6, 7, 7, 7, 7}};
    for (int k = 0; k < 6; ++k) {
        std::vector<float> w;
        for (size_t r = 0; r < bottom.rows.size(); ++r) {
            const std::vector<float> one = OneHot(k, 1);
            w.insert(w.end(), one.begin(), one.end());
        }
        bottom.rowWeights = w;
        const std::vector<float> got = RunBorder32f(bottom);
        // Tap 2 of column index 3 reads column 3 itself, hence the + 3.
        for (size_t r = 0; r < 4; ++r)
            EXPECT_EQ(got[r], float(100 * rowsRead[r][k] + 3)) << "row index " << bottom.rows[r] << " tap " << k;
    }
}

TEST(ResizeLanczosTest, BorderWritesExactlyItsBands)
{
    // A 10 x 10 destination over a 12 x 12 source; rows and columns at index
    // 5 (middle) unless a band claims them.
    auto make = [](const int32_t (&counts)[12]) {
        BorderCall b;
        b.size = {12, 12};
        // Index 5 with all weight on tap 2 reads pixel (5, 5), so a written pixel holds 505 and
        // cannot be mistaken for the fill.
        b.rows.assign(10, 5);
        b.cols.assign(10, 5);
        b.rowWeights = OneHot(2, 10);
        b.colWeights = OneHot(2, 10);
        std::copy(counts, counts + 12, b.counts);
        return b;
    };
    struct Case
    {
        const char* name;
        int32_t counts[12];
        std::vector<int> writtenRows, writtenCols;  // bands (all columns / middle rows)
    };
    // The third-level counts set how far the bands reach. In the third case 6 top and 4 bottom
    // rows take all 10, so its side counts have no middle row left to act on.
    const Case cases[] = {
        {"no counts", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}},
        {"sides only", {0, 0, 1, 1, 0, 0, 2, 1, 0, 0, 3, 2}, {}, {0, 1, 2, 8, 9}},
        {"top and bottom fill it", {2, 1, 1, 1, 3, 2, 1, 1, 6, 4, 2, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        {"top only", {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, {0, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> got = RunBorder32f(make(c.counts), -1.0f);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool bandRow = std::count(c.writtenRows.begin(), c.writtenRows.end(), y) > 0;
                const bool bandCol = std::count(c.writtenCols.begin(), c.writtenCols.end(), x) > 0;
                // Checks both directions: a missing write inside a band fails as well as a write
                // outside it.
                EXPECT_EQ(got[size_t(y * 10 + x)] != -1.0f, bandRow || bandCol) << x << "," << y;
            }
    }
}

TEST(ResizeLanczosTest, AFiveWideSourceLeavesNoInteriorAndConstantsStayConstant)
{
    // A 5 x 9 source resized to 14 columns: the left band (coordinates below
    // 2) and the right band (from n - 3 = 2 on) meet, so only the border
    // kernel writes; a constant source stays constant in every type.
    for (int32_t type = 0; type < 4; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        const int32_t e = ResizeElementBytes(type), W = 14, H = 20;
        const ImageSize size{5, 9};
        std::vector<uint8_t> src(size_t(5 * 9 * 3 * e));
        // Four different constants, one per type, with a fraction for 32f, a negative value for
        // 16s and one above the signed 16-bit range for 16u. They survive only if the six weights
        // add up to 1 within rounding on both axes.
        const double k = type == ResizeType8u ? 201 : type == ResizeType32f ? 0.3 : type == Type16s ? -1234 : 60001;
        for (size_t i = 0; i < src.size() / size_t(e); ++i) {
            switch (type) {
            case ResizeType8u: src[i] = uint8_t(k); break;
            case ResizeType16u: { const uint16_t v = uint16_t(k); std::memcpy(&src[2 * i], &v, 2); break; }
            case ResizeType32f: { const float v = float(k); std::memcpy(&src[4 * i], &v, 4); break; }
            default: { const int16_t v = int16_t(k); std::memcpy(&src[2 * i], &v, 2); break; }
            }
        }
        std::vector<uint8_t> dst(size_t(W * H * 3 * e), 0);
        const int64_t work = ri::ResizeBufferBytes({0, 0, 1, 1}, {0, 0, W, H}, 3, InterpLanczos);
        std::vector<uint8_t> buffer(static_cast<size_t>(work));
        HookScope hook;  // the interior kernel would filter rows
        // The inverse factors are 5 / 14 and 9 / 20, so the whole destination maps onto the whole
        // source.
        ASSERT_EQ(ri::ResizeDriver(src.data(), size, 5 * 3 * e, dst.data(), W * 3 * e, 0, 0, W, H, 5.0 / W, 9.0 / H,
                                   0.0, 0.0, 0.0, InterpLanczos, buffer.data(), 3, 3, type, 0),
                  StatusNoError);
        // An empty record means that no source row passed through the interior's row filter,
        // although the 9 rows alone would be enough for an interior in height.
        EXPECT_TRUE(filteredRows.empty());
        for (size_t i = 0; i < dst.size() / size_t(e); ++i) {
            double v;
            switch (type) {
            case ResizeType8u: v = dst[i]; break;
            case ResizeType16u: { uint16_t u; std::memcpy(&u, &dst[2 * i], 2); v = u; break; }
            case ResizeType32f: { float f; std::memcpy(&f, &dst[4 * i], 4); v = f; break; }
            default: { int16_t s; std::memcpy(&s, &dst[2 * i], 2); v = s; break; }
            }
            if (type == ResizeType32f)
                ASSERT_NEAR(v, k, 1e-6) << "element " << i;
            else
                ASSERT_EQ(v, k) << "element " << i;
        }
    }
}

TEST(ResizeLanczosTest, StepEdgesRingInFloatAndSaturateInIntegers)
{
    // A vertical step from the type's low to its high value, enlarged 5x
    // across: 32f rings below 0 and above 1; 8u and 16u reach 0 and the
    // maximum and never wrap (a wrapped value would sit in the middle).
    for (int32_t type : {ResizeType8u, ResizeType16u, ResizeType32f}) {
        SCOPED_TRACE("type " + std::to_string(type));
        const int32_t e = ResizeElementBytes(type), n = 12, W = 60;
        const double hi = type == ResizeType8u ? 255 : type == ResizeType16u ? 65535 : 1;
        std::vector<uint8_t> src(size_t(n * n * e));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // The step lies between columns 5 and 6 and is the same in each row, so any change
                // down the image would come from the resizer.
                const double v = x >= n / 2 ? hi : 0;
                uint8_t* p = &src[size_t((y * n + x) * e)];
                if (type == ResizeType8u) *p = uint8_t(v);
                else if (type == ResizeType16u) { const uint16_t u = uint16_t(v); std::memcpy(p, &u, 2); }
                else { const float f = float(v); std::memcpy(p, &f, 4); }
            }
        std::vector<uint8_t> dst(size_t(W * n * e));
        ResizeCall c;
        c.typeCode = type;
        c.channels = 1;
        c.interpolation = InterpLanczos;
        c.srcSize = {n, n};
        c.srcStep = n * e;
        c.srcRoi = {0, 0, n, n};
        c.dstSize = {W, n};
        c.dstStep = W * e;
        c.dstRoi = {0, 0, W, n};
        // Only the horizontal factor is set; the vertical one and the shifts keep the defaults of
        // ResizeCall.
        c.xFactor = 5.0;
        ASSERT_EQ(RunEntry(c, src, dst), StatusNoError);
        // Starting beyond the range of all types lets the first pixel replace both.
        double lo = 1e9, top = -1e9;
        int middle = 0;
        for (int y = 0; y < n; ++y)  // every row, border rows included
            for (int x = 0; x < W; ++x) {
                double v;
                const uint8_t* p = &dst[size_t((y * W + x) * e)];
                if (type == ResizeType8u) v = *p;
                else if (type == ResizeType16u) { uint16_t u; std::memcpy(&u, p, 2); v = u; }
                else { float f; std::memcpy(&f, p, 4); v = f; }
                lo = std::min(lo, v);
                top = std::max(top, v);
                // Adds 1 for each value strictly between 20 and 80 percent of the high value.
                middle += v > 0.2 * hi && v < 0.8 * hi;
            }
        if (type == ResizeType32f) {
            EXPECT_LT(lo, -0.01);
            EXPECT_GT(top, 1.01);
        } else {
            EXPECT_EQ(lo, 0);
            EXPECT_EQ(top, hi);
        }
        // The limit averages 8 of the 60 columns per row. At factor 5 the distance between the two
        // source columns at the step spans five destination columns, so the transition fits, while
        // errors spread along the rows would exceed it.
        EXPECT_LE(middle, 8 * n) << "only the columns at the step lie in between";
    }
}

} // namespace
