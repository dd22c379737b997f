/*
 * Checks the cubic modes of the resize code against a plain per-pixel reference, and the kernels
 * beneath them against hand-worked values. MappingOf turns a call into a rectangle and an inverse
 * mapping, TapOf turns a row or column into an index, four weights and an inside flag, and
 * CheckAgainstReference compares the output pixel by pixel. Random calls go through the entries;
 * 16s, planar data and far coordinates go straight to the driver; single kernels are called
 * through their tables or directly. The weights come from the library's own functions, so the
 * reference judges taps, sums and rounding, not the weights. The tests share process-wide state:
 * the current variant and the row hook that HookScope installs and removes.
 */
#include "ResizeGuardHelpers.h"
#include "ResizeInternals.h"
#include "VariantHelpers.h"
#include "primitives/ResizeRowWindow.h"
#include "primitives/ResizeStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

// The cubic interior kernel tables of the other processor builds.
#define DECLARE_CUBIC_TABLE(ns)                                                                    \
    namespace prim::ns {                                                                           \
    extern const prim::baseline::CubicInteriorKernel CubicInteriorTable[8];                        \
    }
// All three tables use the baseline's kernel type, so InteriorTableOf can return any of them, or
// the baseline's own, through one pointer type.
DECLARE_CUBIC_TABLE(sse3)
DECLARE_CUBIC_TABLE(ssse3)
DECLARE_CUBIC_TABLE(sse41)
#undef DECLARE_CUBIC_TABLE

namespace {

namespace ri = resize_internals;

// The fourth type code, handled as int16_t by the default branches below. RandomCubicCall draws
// only codes 0 to 2, so 16s is reached through driver calls and direct kernel calls.
enum : int32_t
{
    Type16s = 3
};

// ---------------------------------------------------------------------------
// Independent reference: every destination pixel from its own coordinates.
// Pixels whose four row and four column taps lie inside the source (the
// interior) are computed in the kernels' float order and must match to the
// bit; the others are summed in double over taps clamped into the source
// and must match within float rounding.

struct Source
{
    const uint8_t* bytes;
    ImageSize size;
    int32_t step;  // bytes
    // Counted in elements, not bytes. It may exceed the number of channels compared, as with three
    // channels in pixels of four elements.
    int32_t pixelStride;
    int32_t typeCode;
};

// The rectangle and the inverse mapping, as the driver receives them.
struct Mapping
{
    // The rectangle is in destination pixels and may be empty, so callers test width and height
    // before sizing anything by them. The offsets are in source pixels and are added after the
    // scaling.
    int32_t dstX, dstY, width, height;
    double invX, invY, xOffset, yOffset;
};

// The inverse of "scale, then shift": a factor of 2 with a shift of 1 gives an inverse of 0.5 and
// an offset of -0.5, so destination pixel 0 reads source coordinate 0.5 * 0.5 - 0.5 - 0.5 = -0.75.
// Subtracting from 0.0 makes the offset for a zero shift +0.0, where a plain negation would give
// -0.0.
Mapping MappingOf(const ResizeCall& c)
{
    const ResizeRect r = ExpectedResizeRect(c);
    return {int32_t(r.x0),  int32_t(r.y0),        int32_t(r.x1 - r.x0),        int32_t(r.y1 - r.y0),
            1.0 / c.xFactor, 1.0 / c.yFactor, 0.0 - c.xShift / c.xFactor, 0.0 - c.yShift / c.yFactor};
}

// Fills the four weights for one fraction t by asking the library's weight functions for a run of
// length 1. Sharing them is what lets interior pixels be compared to the bit: weights computed
// another way could differ in the last place.
void Weights(int32_t mode, float t, float w[4])
{
    switch (mode) {
    case InterpCubic: ri::CubicWeightsLagrange(&t, 1, w); break;
    case InterpCubicBSpline: ri::CubicWeightsBSpline(&t, 1, w); break;
    case InterpCubicCatmullRom: ri::CubicWeightsCatmullRom(&t, 1, w); break;
    default: ri::CubicWeightsBC(&t, 1, w); break;
    }
}

// One destination row or column: index (floor, read as -1 .. n - 1 beyond the
// image), weights, and whether its taps all lie inside.
struct AxisTap
{
    int64_t index;
    float w[4];
    // True only if none of the four taps needs clamping. A pixel counts as interior when this
    // holds for both its row and its column.
    bool inside;
};

// Maps a destination pixel centre back to the source. At position 0 with inverse 0.5 and offset 0
// the coordinate is 0.5 * 0.5 - 0.5 = -0.25, so the floor is -1, the fraction 0.75, and the pixel
// is not inside.
AxisTap TapOf(int64_t at, double inverse, double offset, int32_t n, int32_t mode)
{
    const double raw = (double(at) + 0.5) * inverse - 0.5 + offset;
    // Limits far coordinates to four pixels before the first and four past the last. Beyond these
    // limits the value is whole and the fraction becomes 0; nearer ones, such as -2.5, keep their
    // fraction of 0.5.
    const double c = std::min(std::max(raw, -4.0), double(n) + 3.0);
    const double whole = std::floor(c);
    AxisTap a;
    // The index is clamped apart from the fraction. Index -1 has taps -2 to 1, which the border
    // sum reads as 0, 0, 0, 1; index n - 1 has taps n - 2 to n + 1, read as n - 2 and then three
    // times n - 1.
    a.index = int64_t(std::min(std::max(whole, -1.0), double(n - 1)));
    // The fraction is taken from the unclamped floor and in double, and narrowed to float only at
    // the end. Using the clamped index here would push the fraction out of 0 to 1 for pixels
    // outside the image.
    Weights(mode, float(c - whole), a.w);
    // The taps run from index - 1 to index + 2, so the floor must lie in 1 to n - 3. With n = 4
    // only coordinates from 1 up to but not including 2 qualify; with n = 3 none do.
    a.inside = c >= 1.0 && c < n - 2.0;
    return a;
}

// Reads one channel of one source pixel. The row advances by a byte step and the column by
// elements, so only the second part is scaled by the element size. The copy through memcpy avoids
// reading a byte buffer through a T pointer, and 8 and 16 bit values convert to float exactly.
template <typename T>
float Element(const Source& s, int64_t row, int64_t col, int ch)
{
    T v;
    std::memcpy(&v, s.bytes + row * s.step + (col * s.pixelStride + ch) * int64_t(sizeof(T)), sizeof(T));
    return float(v);
}

// Rounds to the nearest value with halves going away from zero, then clamps; floats are only
// narrowed. The bias slightly above one half decides near ties: 0.49999991 + 0.5000001 passes 1
// and stores 1, while 0.49999988 + 0.5000001 stays below 1 and stores 0.
template <typename T>
T StoreRule(double v)
{
    if constexpr (std::is_same_v<T, float>) {
        return T(v);
    } else {
        const double lo = std::is_same_v<T, int16_t> ? -32768 : 0;
        const double hi = std::is_same_v<T, uint8_t> ? 255 : std::is_same_v<T, int16_t> ? 32767 : 65535;
        // Zero and negative 16s sums take the mirrored form: -2.5 becomes -3.0000001 and truncates
        // to -3, and -0.4 becomes -0.9000001 and truncates to 0. The unsigned types need no such
        // branch, as the clamp lifts negative results to 0.
        const double r = std::is_same_v<T, int16_t> && !(v > 0) ? std::trunc((v - 1e-7) - 0.5)
                                                                : std::trunc(v + 0.5000001);
        // The clamp works on the rounded double, before the cast. A value such as 70000 cast to
        // uint16_t first would be out of range for the conversion.
        return T(std::min(std::max(r, lo), hi));
    }
}

// Counts all differences but describes only the first, so a kernel that is wrong everywhere still
// gives one readable message.
struct Mismatches
{
    int64_t count = 0;
    std::string first;
    void Add(int64_t x, int64_t y, int ch, double expected, double got, bool exact)
    {
        if (count++ == 0)
            first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                    std::to_string(ch) + (exact ? " interior" : " border") + ": expected " +
                    std::to_string(expected) + ", got " + std::to_string(got);
    }
};

// Checks the rectangle of a cubic resize; dst is the rectangle's origin.
// oneChannelKernel: the C1 kernels ran (tap order of their pass).
template <typename T>
Mismatches CheckAgainstReference(const Source& s, const Mapping& m, int32_t mode, int channels,
                                 bool oneChannelKernel, const uint8_t* dst, int32_t dstStep, int32_t dstStride)
{
    Mismatches bad;
    const int32_t w = s.size.width, h = s.size.height;
    // Column taps are the same for all rows and are computed once. The width must not be negative
    // here, since it is converted to size_t; callers leave empty rectangles out.
    std::vector<AxisTap> cols(size_t(m.width));
    for (int32_t j = 0; j < m.width; ++j)
        cols[size_t(j)] = TapOf(m.dstX + j, m.invX, m.xOffset, w, mode);
    for (int32_t i = 0; i < m.height; ++i) {
        const AxisTap row = TapOf(m.dstY + i, m.invY, m.yOffset, h, mode);
        for (int32_t j = 0; j < m.width; ++j) {
            const AxisTap& col = cols[size_t(j)];
            for (int ch = 0; ch < channels; ++ch) {
                T got;
                std::memcpy(&got, dst + int64_t(i) * dstStep + (int64_t(j) * dstStride + ch) * int64_t(sizeof(T)),
                            sizeof(T));
                // One axis outside is enough to send the pixel to the tolerant check further down.
                if (row.inside && col.inside) {
                    float across[4];
                    for (int k = 0; k < 4; ++k) {
                        const int64_t r = row.index - 1 + k;
                        auto x = [&](int q) { return Element<T>(s, r, col.index - 1 + q, ch); };
                        const float* cw = col.w;
                        // Float addition depends on its order, so the brackets copy the order of
                        // the pass under test. One-channel kernels add from tap 3 down to tap 0,
                        // the others from tap 0 up. Regrouping either sum can change the last bit
                        // and make the exact comparison fail.
                        across[k] = oneChannelKernel
                                        ? ((x(3) * cw[3] + x(2) * cw[2]) + x(1) * cw[1]) + x(0) * cw[0]
                                        : ((x(0) * cw[0] + x(1) * cw[1]) + x(2) * cw[2]) + x(3) * cw[3];
                    }
                    const float* rw = row.w;
                    // The row sums follow the kernels too: 16s starts with rows 1 and 2 and adds
                    // row 0 last, the other types go from row 0 to row 3.
                    const float sum = std::is_same_v<T, int16_t>
                                          ? ((across[1] * rw[1] + across[2] * rw[2]) + across[3] * rw[3]) +
                                                across[0] * rw[0]
                                          : ((across[0] * rw[0] + across[1] * rw[1]) + across[2] * rw[2]) +
                                                across[3] * rw[3];
                    const T expected = StoreRule<T>(double(sum));
                    // Compares the bytes, not the values, so for floats even +0.0 and -0.0 count
                    // as different.
                    if (std::memcmp(&expected, &got, sizeof(T)) != 0)
                        bad.Add(m.dstX + j, m.dstY + i, ch, double(expected), double(got), true);
                    continue;
                }
                // The tolerance follows the sum of absolute terms, not the result. Negative
                // weights can make large terms cancel to a small sum, whose rounding error still
                // has the size of the terms.
                double sum = 0, magnitude = 0;
                for (int k = 0; k < 4; ++k) {
                    // Clamping a tap repeats the edge row or column, and its weight is added to
                    // that of the edge pixel.
                    const int64_t r = std::min<int64_t>(std::max<int64_t>(row.index - 1 + k, 0), h - 1);
                    for (int q = 0; q < 4; ++q) {
                        const int64_t cc = std::min<int64_t>(std::max<int64_t>(col.index - 1 + q, 0), w - 1);
                        const double term = double(row.w[k]) * double(col.w[q]) * Element<T>(s, r, cc, ch);
                        sum += term;
                        magnitude += std::fabs(term);
                    }
                }
                // For 8u terms that add up to 255 in magnitude this is about 0.001. The small
                // constant keeps the tolerance above zero when all terms are zero.
                const double tolerance = 4e-6 * magnitude + 1e-30;
                bool ok;
                // Integer results are accepted between the stored values of both ends of the
                // tolerance, which works because the store rule never decreases. A sum of 127.5
                // with tolerance 0.0005 gives 127 and 128, and either passes.
                if constexpr (std::is_same_v<T, float>)
                    ok = std::fabs(double(got) - sum) <= tolerance;
                else
                    ok = StoreRule<T>(sum - tolerance) <= got && got <= StoreRule<T>(sum + tolerance);
                if (!ok)
                    bad.Add(m.dstX + j, m.dstY + i, ch, sum, double(got), false);
            }
        }
    }
    return bad;
}

// Picks the element type from the run-time type code. The default is 16s, so an unknown code would
// be read as int16_t without complaint.
Mismatches CheckRectangle(const Source& s, const Mapping& m, int32_t mode, int channels, bool oneChannelKernel,
                          const uint8_t* dst, int32_t dstStep, int32_t dstStride)
{
    switch (s.typeCode) {
    case ResizeType8u:
        return CheckAgainstReference<uint8_t>(s, m, mode, channels, oneChannelKernel, dst, dstStep, dstStride);
    case ResizeType16u:
        return CheckAgainstReference<uint16_t>(s, m, mode, channels, oneChannelKernel, dst, dstStep, dstStride);
    case ResizeType32f:
        return CheckAgainstReference<float>(s, m, mode, channels, oneChannelKernel, dst, dstStep, dstStride);
    default:
        return CheckAgainstReference<int16_t>(s, m, mode, channels, oneChannelKernel, dst, dstStep, dstStride);
    }
}

// A random cubic call: sources of 4 to 300 pixels (one side at most 40),
// factors from 0.3 to 4 (often whole or halves), shifts mostly 0.
ResizeCall RandomCubicCall(std::mt19937& rng, int32_t mode)
{
    // Both ends are included. All draws come from the caller's generator, so adding, removing or
    // reordering a draw changes the calls that follow for the same seed.
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    auto real = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    ResizeCall c;
    c.typeCode = pick(0, 2);
    const int channelChoice[3] = {1, 3, 4};
    c.channels = channelChoice[pick(0, 2)];
    c.interpolation = mode;
    const int e = ResizeElementBytes(c.typeCode);
    const int longSide = pick(4, 300), shortSide = pick(4, 40);
    c.srcSize = pick(0, 1) ? ImageSize{longSide, shortSide} : ImageSize{shortSide, longSide};
    // Up to three spare elements per row, so code that takes the step to be width times pixel size
    // reads the wrong pixels.
    c.srcStep = c.srcSize.width * ResizePixelBytes(c) + e * pick(0, 3);
    c.srcRoi = {0, 0, c.srcSize.width, c.srcSize.height};
    // One call in four gets a smaller source region, kept inside the image. The reference still
    // clamps its taps to the whole source size: the region limits which destination pixels are
    // written, not which source pixels are read.
    if (pick(0, 3) == 0) {
        c.srcRoi.x = pick(0, c.srcSize.width - 1);
        c.srcRoi.y = pick(0, c.srcSize.height - 1);
        c.srcRoi.width = pick(1, c.srcSize.width - c.srcRoi.x);
        c.srcRoi.height = pick(1, c.srcSize.height - c.srcRoi.y);
    }
    // One factor in three comes from the list. The others are drawn evenly on a logarithmic scale,
    // so shrinking is not crowded into a small part of the range.
    auto factor = [&]() {
        const double choices[6] = {1.0, 2.0, 4.0, 0.5, 0.3, 1.5};
        return pick(0, 2) == 0 ? choices[pick(0, 5)] : std::exp(real(std::log(0.3), std::log(4.0)));
    };
    c.xFactor = factor();
    c.yFactor = factor();
    auto shift = [&]() {
        switch (pick(0, 5)) {
        case 0: return real(-2.0, 2.0);
        case 1: return double(pick(-2, 2)) + 0.5;
        default: return 0.0;
        }
    };
    c.xShift = shift();
    c.yShift = shift();
    // The destination region holds the mapped region, cut to a moderate size.
    c.dstRoi.x = pick(0, 3);
    c.dstRoi.y = pick(0, 3);
    // Up to four pixels more than the mapped image needs, so the region can reach past the pixels
    // that are due to be written. The cut at 640 bounds the work, as 300 pixels by a factor of 4
    // would give 1200.
    c.dstRoi.width = std::min(int(std::ceil(c.srcSize.width * c.xFactor)) + pick(0, 4), 640);
    c.dstRoi.height = std::min(int(std::ceil(c.srcSize.height * c.yFactor)) + pick(0, 4), 640);
    c.dstSize = {c.dstRoi.x + c.dstRoi.width + pick(0, 2), c.dstRoi.y + c.dstRoi.height + pick(0, 2)};
    c.dstStep = c.dstSize.width * ResizePixelBytes(c) + e * pick(0, 3);
    // Starts the work buffer at any of 16 byte positions, so the entry cannot count on an aligned
    // one.
    c.bufferOffset = pick(0, 15);
    return c;
}

// The images of one run and the status it returned. The caller fills src and dst before RunEntry,
// which allocates only the work buffer.
struct EntryRun
{
    std::vector<uint8_t> src, dst;
    PrimitiveStatus status = StatusNoError;
};

// Runs a call through its entry in the current variant.
void RunEntry(const ResizeCall& c, EntryRun& run)
{
    int32_t size = 0;
    // ASSERT_EQ can only be used in a function returning void, which is why the status of the call
    // goes back through run.
    ASSERT_EQ(ResizeBufferSize(c.srcRoi, c.dstRoi, c.channels, c.interpolation, &size), StatusNoError);
    // The offset is added to the size asked for, so the entry has the full promised size after the
    // shifted start.
    std::vector<uint8_t> work(size_t(size) + size_t(c.bufferOffset));
    run.status = CallResizeEntry(c, run.src.data(), run.dst.data(), work.data() + c.bufferOffset);
}

// Address of the first pixel of the written rectangle, which CheckRectangle expects in place of
// the image start. It is meant for rectangles that are not empty.
const uint8_t* RectangleOrigin(const ResizeCall& c, const std::vector<uint8_t>& dst)
{
    const Mapping m = MappingOf(c);
    return dst.data() + int64_t(m.dstY) * c.dstStep + int64_t(m.dstX) * ResizePixelBytes(c);
}

TEST(ResizeCubicTest, EveryModeEqualsTheSeparableReferenceInEveryVariant)
{
    std::mt19937 rng(5150);
    for (int32_t mode : {InterpCubic, InterpCubicBSpline, InterpCubicCatmullRom, InterpCubicBC})
        for (int trial = 0; trial < 30; ++trial) {
            const ResizeCall c = RandomCubicCall(rng, mode);
            SCOPED_TRACE(c.Describe());
            EntryRun run;
            run.src.resize(ResizeImageBytes(c.srcSize, c.srcStep, ResizePixelBytes(c)));
            FillResizeImage(run.src, c.typeCode, rng);
            // The destination starts as random bytes, and each variant gets the same ones again. A
            // pixel a kernel fails to write then holds noise and is very likely to miss the
            // reference.
            const std::vector<uint8_t> dstInit =
                RandomBytes(ResizeImageBytes(c.dstSize, c.dstStep, ResizePixelBytes(c)), rng());
            const Source s{run.src.data(), c.srcSize, c.srcStep, c.channels, c.typeCode};
            ForEachVariant([&](int) {
                run.dst = dstInit;
                RunEntry(c, run);
                // An empty rectangle must be reported by its status; there is then nothing to
                // compare. The return leaves only the lambda, so the next variant still runs.
                if (ExpectedResizeRect(c).Empty()) {
                    EXPECT_EQ(run.status, StatusNothingToDo);
                    return;
                }
                ASSERT_EQ(run.status, StatusNoError);
                const Mismatches bad = CheckRectangle(s, MappingOf(c), mode, c.channels, c.channels == 1,
                                                      RectangleOrigin(c, run.dst), c.dstStep, c.channels);
                EXPECT_EQ(bad.count, 0) << bad.first;
            });
        }
}

// ---------------------------------------------------------------------------
// Driver calls the entries never make: 16s, coordinates far outside the
// source, three channels in pixels of four elements, planar data.

struct DriverCall
{
    // What the driver takes directly, without the checks and the rectangle computation of an
    // entry. pixelStride is the distance between pixels in elements, and channels is how many of
    // these are resized.
    int32_t typeCode = ResizeType8u;
    int32_t pixelStride = 1, channels = 1;
    ImageSize srcSize{4, 4};
    Mapping m{};
    int32_t mode = InterpCubic;
};

struct DriverRun
{
    std::vector<uint8_t> src, dst;
    int32_t srcStep = 0, dstStep = 0;
};

// Source rows carry one spare element at the end. The destination ends exactly at the rectangle's
// right and bottom edges, so the bytes that must stay untouched lie only above it and to its left.
DriverRun MakeDriverRun(const DriverCall& d, std::mt19937& rng)
{
    DriverRun run;
    const int32_t e = ResizeElementBytes(d.typeCode);
    run.srcStep = d.srcSize.width * d.pixelStride * e + e;
    run.src.resize(size_t(run.srcStep) * size_t(d.srcSize.height));
    FillResizeImage(run.src, d.typeCode, rng);
    run.dstStep = (d.m.dstX + d.m.width) * d.pixelStride * e;
    run.dst = RandomBytes(size_t(run.dstStep) * size_t(d.m.dstY + d.m.height), rng());
    return run;
}

void CallDriver(const DriverCall& d, DriverRun& run)
{
    // The buffer size is asked for with the rectangle's width and height as destination region and
    // a 1 x 1 source region, because a driver call has no regions of its own.
    const int64_t size =
        ri::ResizeBufferBytes({0, 0, 1, 1}, {0, 0, d.m.width, d.m.height}, d.channels, d.mode);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    // The last argument is 0 because both images are single interleaved buffers; the planar call
    // further down passes 1 together with arrays of plane pointers.
    EXPECT_EQ(ri::ResizeDriver(run.src.data(), d.srcSize, run.srcStep, run.dst.data(), run.dstStep, d.m.dstX,
                               d.m.dstY, d.m.width, d.m.height, d.m.invX, d.m.invY, d.m.xOffset, d.m.yOffset,
                               0.0, d.mode, work.data(), d.pixelStride, d.channels, d.typeCode, 0),
              StatusNoError);
}

TEST(ResizeCubicTest, DriverCallsOfEveryTypeAndFarCoordinatesEqualTheReference)
{
    std::mt19937 rng(31337);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    for (int trial = 0; trial < 60; ++trial) {
        DriverCall d;
        // Cycles through the four types, so each special geometry below, used for four trials in a
        // row, meets each type once.
        d.typeCode = trial % 4;
        const int layout[3][2] = {{1, 1}, {3, 3}, {4, 4}};
        const int* l = layout[pick(0, 2)];
        d.pixelStride = l[0];
        d.channels = l[1];
        d.srcSize = {pick(4, 30), pick(4, 30)};
        // Relies on the four cubic modes having consecutive codes.
        d.mode = InterpCubic + pick(0, 3);
        // Offsets up to ten pixels beyond either edge: rows and columns far
        // outside keep their fractions with the edge tap patterns.
        const double fx = std::exp((rng() / 4294967296.0) * 2.6 - 1.2), fy = 1.0 / fx;
        // The factors are reciprocals of each other, from about 0.3 to 4, so one axis is enlarged
        // where the other is shrunk.
        d.m = {pick(0, 3), pick(0, 3), pick(1, 90), pick(1, 90), 1.0 / fx, 1.0 / fy,
               (rng() / 4294967296.0) * 20.0 - 10.0, (rng() / 4294967296.0) * 20.0 - 10.0};
        if (trial < 4) {
            // Coordinates 0, 1, 2, 3 on a 4 x 4 source: second band, a one
            // pixel interior, second band (exactly n - 2), outer band (n - 1).
            d.srcSize = {4, 4};
            d.m = {0, 0, 4, 4, 1.0, 1.0, 0.0, 0.0};
        } else if (trial < 8) {
            // The fewest rows and columns the border kernels take: no middle.
            d.srcSize = {3, 3};
            // The coordinates are -0.25, 0.25, 0.75, 1.25, 1.75 and 2.25. On three pixels none of
            // them is inside, so all 36 pixels take the tolerant border check.
            d.m = {0, 0, 6, 6, 0.5, 0.5, 0.0, 0.0};
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        DriverRun run = MakeDriverRun(d, rng);
        const std::vector<uint8_t> before = run.dst;
        CallDriver(d, run);
        const int32_t e = ResizeElementBytes(d.typeCode);
        // The stride, not the channel count, goes into the source description, since it places the
        // pixels in memory.
        const Source s{run.src.data(), d.srcSize, run.srcStep, d.pixelStride, d.typeCode};
        const Mismatches bad =
            CheckRectangle(s, d.m, d.mode, d.channels, d.channels == 1,
                           run.dst.data() + d.m.dstY * run.dstStep + d.m.dstX * d.pixelStride * e, run.dstStep,
                           d.pixelStride);
        EXPECT_EQ(bad.count, 0) << bad.first;
        // Nothing outside the rectangle.
        for (int32_t y = 0; y < d.m.dstY + d.m.height; ++y)
            for (int32_t b = 0; b < run.dstStep; ++b) {
                // The buffer ends with the rectangle, so a byte is inside once it is at or past
                // the top row and the left column; no test of the right or bottom edge is needed.
                const bool inside = y >= d.m.dstY && b >= d.m.dstX * d.pixelStride * e;
                if (!inside) {
                    ASSERT_EQ(run.dst[size_t(y * run.dstStep + b)], before[size_t(y * run.dstStep + b)]);
                }
            }
    }
}

// Takes an element index, not a byte offset. Double holds all values of the four types exactly, so
// results can be compared and subtracted without loss.
double ValueAt(const std::vector<uint8_t>& bytes, size_t element, int32_t typeCode)
{
    switch (typeCode) {
    case ResizeType8u: return bytes[element];
    case ResizeType16u: { uint16_t v; std::memcpy(&v, &bytes[2 * element], 2); return v; }
    case ResizeType32f: { float v; std::memcpy(&v, &bytes[4 * element], 4); return v; }
    default: { int16_t v; std::memcpy(&v, &bytes[2 * element], 2); return v; }
    }
}

TEST(ResizeCubicTest, ThreeChannelsInFourElementPixelsLeaveTheFourthAlone)
{
    std::mt19937 rng(4343);
    const int32_t types[] = {ResizeType8u, ResizeType16u, ResizeType32f, Type16s};
    for (int32_t type : types) {
        SCOPED_TRACE("type " + std::to_string(type));
        DriverCall d;
        d.typeCode = type;
        d.pixelStride = 4;
        d.channels = 4;
        d.srcSize = {9, 7};
        // Columns read coordinates from about -0.33 to 8.66 and rows from about 0.79 to 7.79. The
        // rectangle therefore holds interior pixels, borders on all four sides and rows past the
        // last source row.
        d.m = {1, 2, 30, 17, 9.0 / 29.0, 7.0 / 16.0, -0.3, 0.2};
        DriverRun four = MakeDriverRun(d, rng);
        const std::vector<uint8_t> before = four.dst;
        // Copied before either call, so both runs start from the same source and the same
        // destination bytes.
        DriverRun three = four;
        CallDriver(d, four);
        d.channels = 3;
        CallDriver(d, three);
        // The first three channels as with four; 16s adds the row taps of its
        // first channel in another order there, which may move a half-way sum.
        const size_t e = size_t(ResizeElementBytes(type));
        auto same = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t k) {
            return std::memcmp(&a[k * e], &b[k * e], e) == 0;
        };
        for (size_t k = 0; k < three.dst.size() / e; ++k) {
            // The destination step is a whole number of four-element pixels, so k % 4 is the
            // channel across the whole buffer. Outside the rectangle both runs still hold the
            // starting bytes, and the comparisons hold there as well.
            if (k % 4 == 3)
                ASSERT_TRUE(same(three.dst, before, k)) << "element " << k;
            else if (type == Type16s)
                ASSERT_LE(std::fabs(ValueAt(three.dst, k, type) - ValueAt(four.dst, k, type)), 1.0)
                    << "element " << k;
            else
                ASSERT_TRUE(same(three.dst, four.dst, k)) << "element " << k;
        }
    }
}

// ---------------------------------------------------------------------------
// The interior kernels on hand-made tables.

const ri::CubicInteriorKernel* InteriorTableOf(int variant)
{
    // Lets a test call a variant's kernels without switching the current variant. A variant not
    // named here gets the baseline table.
    switch (variant) {
    case CpuVariantSse3: return prim::sse3::CubicInteriorTable;
    case CpuVariantSsse3: return prim::ssse3::CubicInteriorTable;
    case CpuVariantSse41: return prim::sse41::CubicInteriorTable;
    default: return ri::CubicInteriorTable;
    }
}

// Returns what a kernel stores for one blend of four values, so rounding can be tested apart from
// the horizontal filter. The other source elements hold 7 and the destination starts at 99, which
// makes a wrong tap or a missing store visible. 17 is no multiple of 4, 8 or 16, so a kernel
// working in groups of such sizes also has a leftover pixel.
template <typename T>
double RoundedBlend(const ri::CubicInteriorKernel* table, const float (&rowWeights)[4], const double (&column)[4])
{
    // Column 1 of a 4 x 4 source holds the four blended values; every one of
    // 17 destination pixels reads it with column weights (0, 1, 0, 0), which
    // the horizontal pass keeps exactly.
    constexpr int32_t width = 17;
    std::vector<T> src(16, T(7));
    for (int k = 0; k < 4; ++k)
        src[size_t(4 * k + 1)] = T(column[k]);
    std::vector<int32_t> colOffsets(width, 1);
    std::vector<float> colWeights, b0(width), b1(width), b2(width), b3(width);
    for (int j = 0; j < width; ++j)
        colWeights.insert(colWeights.end(), {0.0f, 1.0f, 0.0f, 0.0f});
    // Row offsets count elements, not bytes: 4 is the start of row 1, and the four taps are then
    // rows 0 to 3.
    const int32_t rowOffsets[1] = {4};
    std::vector<T> dst(width, T(99));
    // Entries 4 to 7 are the ones called with a pixel stride and channel count of 1, in the order
    // 8u, 16u, 32f, 16s.
    const int index = 4 + (std::is_same_v<T, uint8_t> ? 0 : std::is_same_v<T, uint16_t> ? 1
                           : std::is_same_v<T, float> ? 2 : 3);
    table[index](src.data(), dst.data(), 4, width, width, 1, rowOffsets, colOffsets.data(), rowWeights,
                 colWeights.data(), b0.data(), b1.data(), b2.data(), b3.data(), 1, 1);
    for (int j = 1; j < width; ++j)
        EXPECT_EQ(dst[size_t(j)], dst[0]) << "column " << j;
    return double(dst[0]);
}

TEST(ResizeCubicTest, BlendedValuesRoundAsTheStoreRulesSayInEveryVariant)
{
    // The negative outer weights push sums past the type's range: 255 in an outer row alone gives
    // -15.9375, and 255 in both middle rows gives 286.875.
    const float ring[4] = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};
    const float halves[4] = {0, 0.5f, 0.5f, 0};
    const float half[4] = {0, 0.5f, 0, 0};
    // This weight and the next lie on either side of the rounding limit. With a source value of 1
    // they are the blended sums themselves, stored as 0 and 1.
    const float below[4] = {0, 0.49999988f, 0, 0};
    const float justBelow[4] = {0, 0.49999991f, 0, 0};
    const float tenth[4] = {0, 0.1f, 0, 0};
    const float over[4] = {0, 1.5f, -0.5f, 0};
    struct Case
    {
        int32_t type;
        // A reference to one of the arrays above, not a copy, so those arrays must live as long as
        // the cases.
        const float (&weights)[4];
        double column[4];
        double expected;
    };
    // The last case shows the lower clamp of 16s: 1.5 * -32768 - 0.5 * 32767 = -65535.5, which is
    // stored as -32768.
    const Case cases[] = {
        {ResizeType8u, ring, {255, 0, 0, 0}, 0},           // -15.9375
        {ResizeType8u, ring, {0, 255, 255, 0}, 255},       // 286.875
        {ResizeType8u, halves, {0, 127, 128, 0}, 128},     // 127.5
        {ResizeType8u, below, {0, 1, 0, 0}, 0},            // 0.49999988
        {ResizeType8u, justBelow, {0, 1, 0, 0}, 1},        // 0.49999991
        {ResizeType16u, half, {0, 3, 0, 0}, 2},            // 1.5
        {ResizeType16u, justBelow, {0, 1, 0, 0}, 1},
        {ResizeType16u, over, {0, 65535, 1, 0}, 65535},    // 98302
        {ResizeType16u, ring, {65535, 0, 0, 0}, 0},
        {ResizeType32f, ring, {1, 0, 0, 0}, -0.0625},      // the ringing survives
        {Type16s, half, {0, -5, 0, 0}, -3},                // -2.5
        {Type16s, half, {0, -1, 0, 0}, -1},                // -0.5
        {Type16s, tenth, {0, -4, 0, 0}, 0},                // -0.4
        {Type16s, half, {0, 0, 0, 0}, 0},
        {Type16s, half, {0, 5, 0, 0}, 3},                  // 2.5
        {Type16s, over, {0, -32768, 32767, 0}, -32768},
    };
    for (int v : SupportedVariants()) {
        const ri::CubicInteriorKernel* table = InteriorTableOf(v);
        for (const Case& c : cases) {
            SCOPED_TRACE("variant " + std::to_string(v) + " type " + std::to_string(c.type) + " expected " +
                         std::to_string(c.expected));
            switch (c.type) {
            case ResizeType8u: EXPECT_EQ(RoundedBlend<uint8_t>(table, c.weights, c.column), c.expected); break;
            case ResizeType16u: EXPECT_EQ(RoundedBlend<uint16_t>(table, c.weights, c.column), c.expected); break;
            case ResizeType32f: EXPECT_EQ(RoundedBlend<float>(table, c.weights, c.column), c.expected); break;
            default: EXPECT_EQ(RoundedBlend<int16_t>(table, c.weights, c.column), c.expected); break;
            }
        }
    }
}

// Tests the rounding functions on single sums without a kernel. It covers what RoundedBlend is
// less suited to, such as sums just outside the range of a type, and compares the scalar form with
// the four-lane form on the same values.
TEST(ResizeCubicTest, StoreRulesOfEveryType)
{
    struct Case
    {
        float sum;
        double u8, u16, s16;
    };
    const Case cases[] = {
        {2.5f, 3, 3, 3},          {1.5f, 2, 2, 2},
        {0.49999997f, 1, 1, 1},   {0.49999991f, 1, 1, 1},
        {0.49999988f, 0, 0, 0},   {0.5f, 1, 1, 1},
        {-0.4f, 0, 0, 0},         {-3.2f, 0, 0, -3},
        {-0.5f, 0, 0, -1},        {-1.5f, 0, 0, -2},
        {-2.5f, 0, 0, -3},        {-0.49999997f, 0, 0, -1},
        {0.0f, 0, 0, 0},          {255.6f, 255, 256, 256},
        {65535.6f, 255, 65535, 32767}, {70000.0f, 255, 65535, 32767},
        {32767.6f, 255, 32768, 32767}, {-32768.6f, 0, 0, -32768},
        {-40000.0f, 0, 0, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum);
        uint8_t u8;
        uint16_t u16;
        int16_t s16;
        ri::StoreResized(&u8, c.sum);
        ri::StoreResized(&u16, c.sum);
        ri::StoreResized(&s16, c.sum);
        EXPECT_EQ(u8, c.u8);
        EXPECT_EQ(u16, c.u16);
        EXPECT_EQ(s16, c.s16);
        // Starts at 1, which is none of the sums, so a store that does nothing would be noticed.
        float f = 1.0f;
        ri::StoreResized(&f, c.sum);
        EXPECT_EQ(f, c.sum);
        // The four-lane form of the vector paths, before the packs' clamping.
        const int32_t lane = _mm_cvtsi128_si32(ri::RoundResizedUnsigned4(_mm_set1_ps(c.sum)));
        EXPECT_EQ(std::min(std::max(lane, 0), 65535), c.u16);
    }
}

// Kept at file level because the hook is a plain function with no argument for the test's own
// data. The rows stand in the order in which they were filtered.
std::vector<const void*> filteredRows;
void RecordRow(const void* row)
{
    // Keeps the address only. Tests turn it into a row number by subtracting the start of the
    // source, so the source must still exist when they do.
    filteredRows.push_back(row);
}

// Records filtered rows for as long as it lives. The destructor removes the hook even when a
// failed ASSERT leaves the test early. Scopes must not be nested: an inner one clears the outer
// one's rows and switches recording off when it ends.
struct HookScope
{
    HookScope()
    {
        filteredRows.clear();
        ri::ResizeRowPassHook = &RecordRow;
    }
    ~HookScope() { ri::ResizeRowPassHook = nullptr; }
};

// A one-channel 16u interior two columns wide over source rows `rows`
// (floor of each destination row's coordinate); the source image starts at
// `origin` and its rows lie `step` elements apart. Row weights vary with the
// destination row, counted from `first`.
std::vector<uint16_t> InteriorOverRows(const uint16_t* origin, int32_t step, const std::vector<int>& rows,
                                       int first = 0)
{
    const int32_t height = int32_t(rows.size());
    std::vector<int32_t> rowOffsets;
    std::vector<float> rowWeights;
    for (int32_t i = 0; i < height; ++i) {
        // Offsets are signed and relative to origin, so a negative step walks towards lower
        // addresses.
        rowOffsets.push_back(rows[size_t(i)] * step);
        // Counting from `first` gives a destination row computed alone the same weights it has in
        // the full run; without that the two results could not be compared.
        const float shift = 0.01f * float(first + i);
        // The shift is added to one weight and taken from another, so the four still add up to 1
        // in each row.
        rowWeights.insert(rowWeights.end(), {-0.05f + shift, 0.55f, 0.6f - shift, -0.1f});
    }
    // The taps cover columns 0 to 3 and 1 to 4, so a source row needs at least five elements.
    const int32_t colOffsets[2] = {1, 2};
    const float colWeights[8] = {-0.0625f, 0.5625f, 0.5625f, -0.0625f, 0.1f, 0.3f, 0.5f, 0.1f};
    std::vector<uint16_t> dst(size_t(2 * height));
    std::vector<float> b0(2), b1(2), b2(2), b3(2);
    // Calls the baseline kernel itself, whatever variant is current, so the row hook sees it.
    ri::ResizeCubicInterior16uC1(origin, dst.data(), step, 2, 2, height, rowOffsets.data(), colOffsets,
                                 rowWeights.data(), colWeights, b0.data(), b1.data(), b2.data(), b3.data(), 1, 1);
    return dst;
}

TEST(ResizeCubicTest, WindowFiltersOnlyTheRowsThatEnter)
{
    // Five columns are just what InteriorOverRows reads. Ten rows leave room for the highest
    // destination row used, 6, whose taps reach row 8.
    const int32_t w = 5, h = 10;
    std::vector<uint16_t> topDown(size_t(w * h)), bottomUp(size_t(w * h));
    for (size_t i = 0; i < topDown.size(); ++i)
        topDown[i] = uint16_t(i * 7919 % 65536);
    // Stores the rows in reverse order: row 0 of the picture becomes the last row here.
    for (int r = 0; r < h; ++r)
        std::memcpy(&bottomUp[size_t((h - 1 - r) * w)], &topDown[size_t(r * w)], size_t(w) * 2);
    struct Case
    {
        std::vector<int> rows;      // source row of each destination row
        std::vector<int> filtered;  // source rows filtered, in order
    };
    // A destination row at source row r needs rows r - 1 to r + 2. In the last case row 2 filters
    // 1 to 4, the first 3 adds only 5, and the second 3 adds nothing. Going to 6 needs 5 to 8, so
    // 5 is kept and 8, 7 and 6 are filtered.
    const Case cases[] = {
        // Enlarging 2x: the second row of each pair filters nothing.
        {{1, 1, 2, 2, 3, 3}, {0, 1, 2, 3, 4, 5}},
        // A move of two rows filters two, the farther first; of five, all four.
        {{1, 3}, {0, 1, 2, 3, 5, 4}},
        {{1, 6}, {0, 1, 2, 3, 8, 7, 6, 5}},
        {{2, 3, 3, 6, 6, 6}, {1, 2, 3, 4, 5, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        HookScope hook;
        const std::vector<uint16_t> windowed = InteriorOverRows(topDown.data(), w, c.rows);
        std::vector<int> filtered;
        // The record must be read before the single-row runs below, which add their own rows to
        // it.
        for (const void* row : filteredRows)
            filtered.push_back(int((static_cast<const uint16_t*>(row) - topDown.data()) / w));
        EXPECT_EQ(filtered, c.filtered);
        // Each row on its own, every window filtered afresh, gives the same.
        for (size_t i = 0; i < c.rows.size(); ++i) {
            // A one-row run has no earlier window to reuse. Equal results therefore show that the
            // rows kept in the long run were matched with the right weights.
            const std::vector<uint16_t> alone = InteriorOverRows(topDown.data(), w, {c.rows[i]}, int(i));
            EXPECT_EQ(alone[0], windowed[2 * i]);
            EXPECT_EQ(alone[1], windowed[2 * i + 1]);
        }
        // The same picture stored bottom-up, read with a negative step.
        filteredRows.clear();
        // Starts at the last stored row, which is the top of the picture, and steps back by five
        // elements. Only the number of filtered rows is compared afterwards, as their addresses
        // belong to another buffer.
        EXPECT_EQ(InteriorOverRows(bottomUp.data() + (h - 1) * w, -w, c.rows), windowed);
        EXPECT_EQ(filteredRows.size(), c.filtered.size());
    }
}

TEST(ResizeCubicTest, EachSourceRowIsFilteredOncePerResize)
{
    // The variant is shared by all tests, so the current one is kept here and put back at the end.
    const int32_t saved = PrimitiveVariantIndex;
    SelectPrimitiveVariant(0);  // the hook is the baseline's
    for (double factor : {4.0, 1.37, 0.7, 0.3}) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        ResizeCall c;
        c.typeCode = ResizeType8u;
        c.channels = 3;
        c.interpolation = InterpCubic;
        c.srcSize = {23, 41};
        c.srcStep = 23 * 3;
        c.srcRoi = {0, 0, 23, 41};
        c.xFactor = c.yFactor = factor;
        // Rounded up so that the region holds the whole mapped image: at 1.37 the 23 x 41 source
        // needs 31.51 x 56.17 pixels and gets 32 x 57.
        c.dstRoi = {0, 0, int(std::ceil(23 * factor)), int(std::ceil(41 * factor))};
        c.dstSize = {c.dstRoi.width, c.dstRoi.height};
        c.dstStep = c.dstSize.width * 3;
        std::vector<uint8_t> src = RandomBytes(size_t(c.srcStep) * 41, 5);
        std::vector<uint8_t> dst(size_t(c.dstStep) * size_t(c.dstSize.height));
        int32_t size = 0;
        ASSERT_EQ(ResizeBufferSize(c.srcRoi, c.dstRoi, 3, InterpCubic, &size), StatusNoError);
        std::vector<uint8_t> work(static_cast<size_t>(size));
        HookScope hook;
        ASSERT_EQ(CallResizeEntry(c, src.data(), dst.data(), work.data()), StatusNoError);
        // Sorted as a copy, because sorting brings equal addresses next to each other and
        // adjacent_find then catches any repeat, however far apart the two passes were.
        std::vector<const void*> rows = filteredRows;
        ASSERT_FALSE(rows.empty());
        std::sort(rows.begin(), rows.end());
        EXPECT_TRUE(std::adjacent_find(rows.begin(), rows.end()) == rows.end()) << "a row filtered twice";
        // The pass must be handed the start of a source row, so each distance from the image start
        // is a multiple of the step. This is what allows the count below to be read as a number of
        // rows.
        for (const void* row : rows)
            EXPECT_EQ((static_cast<const uint8_t*>(row) - src.data()) % c.srcStep, 0);
        // An enlargement needs every source row from 0 to the last.
        if (factor > 1) {
            EXPECT_EQ(rows.size(), 41u);
        }
    }
    PrimitiveVariantIndex = saved;
}

// ---------------------------------------------------------------------------
// Whole resizes.

TEST(ResizeCubicTest, ConstantImagesStayConstant)
{
    std::mt19937 rng(777);
    // Indexed by type code: 8u, 16u, 32f. The float limits are just a moderate range on both sides
    // of zero.
    const double extremes[3][2] = {{0, 255}, {0, 65535}, {-500, 500}};
    for (int trial = 0; trial < 48; ++trial) {
        ResizeCall c = RandomCubicCall(rng, InterpCubic + trial % 4);
        SCOPED_TRACE(c.Describe());
        // Per channel a constant: the type's extremes or a random value.
        double value[4];
        const int32_t e = ResizeElementBytes(c.typeCode);
        std::vector<uint8_t> src(ResizeImageBytes(c.srcSize, c.srcStep, ResizePixelBytes(c)));
        for (int ch = 0; ch < c.channels; ++ch) {
            const double lo = extremes[c.typeCode][0], hi = extremes[c.typeCode][1];
            // The first two channels take the low and the high end, where overshoot would be
            // clamped or wrap, and the others a random whole number between them.
            value[ch] = ch < 2 ? extremes[c.typeCode][ch] : std::round(lo + (hi - lo) * (rng() / 4294967296.0));
            // The added 0.1 has no exact float form, so these channels also test a constant whose
            // products with the weights are rounded.
            if (c.typeCode == ResizeType32f && ch >= 2)
                value[ch] += 0.1;
        }
        for (int32_t y = 0; y < c.srcSize.height; ++y)
            for (int32_t x = 0; x < c.srcSize.width; ++x)
                for (int ch = 0; ch < c.channels; ++ch) {
                    uint8_t* p = &src[size_t(y * c.srcStep + (x * c.channels + ch) * e)];
                    const double v = value[ch];
                    if (c.typeCode == ResizeType8u) {
                        *p = uint8_t(v);
                    } else if (c.typeCode == ResizeType16u) {
                        const uint16_t u = uint16_t(v);
                        std::memcpy(p, &u, 2);
                    } else {
                        const float f = float(v);
                        std::memcpy(p, &f, 4);
                    }
                }
        const Mapping m = MappingOf(c);
        ForEachVariant([&](int) {
            EntryRun run;
            run.src = src;
            run.dst.assign(ResizeImageBytes(c.dstSize, c.dstStep, ResizePixelBytes(c)), 0);
            RunEntry(c, run);
            // Nothing was written for an empty rectangle, and the status is not NoError then, so
            // the checks below must not run.
            if (m.width <= 0 || m.height <= 0)
                return;
            ASSERT_EQ(run.status, StatusNoError);
            for (int32_t i = 0; i < m.height; ++i)
                for (int32_t j = 0; j < m.width; ++j)
                    for (int ch = 0; ch < c.channels; ++ch) {
                        // A byte offset; dividing it by the element size gives the element index
                        // that ValueAt expects.
                        const size_t at = size_t((m.dstY + i) * c.dstStep + ((m.dstX + j) * c.channels + ch) * e);
                        const double got = ValueAt(run.dst, at / size_t(e), c.typeCode);
                        // Weights add up to 1 only within float rounding, so a float result may
                        // drift by up to 0.0005. For the integer types rounding absorbs the drift
                        // and the constant must return exactly.
                        if (c.typeCode == ResizeType32f)
                            ASSERT_NEAR(got, float(value[ch]), 1e-6 * 500) << j << "," << i;
                        else
                            ASSERT_EQ(got, value[ch]) << j << "," << i;
                    }
        });
    }
}

// Whether destination pixel (x, y) of a call lies in the interior.
bool InteriorPixel(const ResizeCall& c, int64_t x, int64_t y)
{
    // Whether a pixel is inside depends on the coordinate alone, so the weights of any mode will
    // do and InterpCubic is passed for all.
    const Mapping m = MappingOf(c);
    return TapOf(x, m.invX, m.xOffset, c.srcSize.width, InterpCubic).inside &&
           TapOf(y, m.invY, m.yOffset, c.srcSize.height, InterpCubic).inside;
}

TEST(ResizeCubicTest, InterleavedAndPlanarChannelsMatchOneChannelRuns)
{
    std::mt19937 rng(2468);
    for (int trial = 0; trial < 24; ++trial) {
        ResizeCall c = RandomCubicCall(rng, InterpCubic + trial % 4);
        c.channels = trial % 2 ? 3 : 4;
        c.typeCode = trial / 2 % 3;
        const int32_t e = ResizeElementBytes(c.typeCode);
        // The channel count and type were replaced after the random call was drawn, so both steps
        // are computed anew. They are left without padding because the split into planes below
        // treats the source as one unbroken run of pixels.
        c.srcStep = c.srcSize.width * c.channels * e;
        c.dstStep = c.dstSize.width * c.channels * e;
        const Mapping m = MappingOf(c);
        // Empty rectangles are skipped, since the runs below insist on StatusNoError.
        if (m.width <= 0 || m.height <= 0)
            continue;
        SCOPED_TRACE(c.Describe());
        std::vector<uint8_t> src(size_t(c.srcStep) * size_t(c.srcSize.height));
        FillResizeImage(src, c.typeCode, rng);

        // Each channel as a one-channel image, resized alone.
        ResizeCall one = c;
        // Only the channel count and the steps change. Factors, shifts and regions stay, so the
        // rectangle and mapping in m hold for this call as well.
        one.channels = 1;
        one.srcStep = c.srcSize.width * e;
        one.dstStep = c.dstSize.width * e;
        std::vector<std::vector<uint8_t>> planes, planeResults;
        for (int ch = 0; ch < c.channels; ++ch) {
            EntryRun run;
            run.src.resize(size_t(one.srcStep) * size_t(c.srcSize.height));
            for (size_t p = 0; p < run.src.size() / size_t(e); ++p)
                std::memcpy(&run.src[p * size_t(e)], &src[(p * size_t(c.channels) + size_t(ch)) * size_t(e)],
                            size_t(e));
            run.dst.assign(size_t(one.dstStep) * size_t(c.dstSize.height), 0);
            // The planes are resized once, in the variant that is current here, and serve as the
            // yardstick for the interleaved run of each variant.
            RunEntry(one, run);
            ASSERT_EQ(run.status, StatusNoError);
            planes.push_back(run.src);
            planeResults.push_back(run.dst);
        }

        // Interleaved: the border to the bit (same order as one channel), the
        // interior up to the order of the one-channel pass's additions.
        ForEachVariant([&](int) {
            EntryRun run;
            run.src = src;
            run.dst.assign(size_t(c.dstStep) * size_t(c.dstSize.height), 0);
            RunEntry(c, run);
            ASSERT_EQ(run.status, StatusNoError);
            for (int32_t y = m.dstY; y < m.dstY + m.height; ++y)
                for (int32_t x = m.dstX; x < m.dstX + m.width; ++x)
                    for (int ch = 0; ch < c.channels; ++ch) {
                        const size_t at = size_t(y) * size_t(c.dstStep / e) + size_t(x * c.channels + ch);
                        const size_t atAlone = size_t(y) * size_t(one.dstStep / e) + size_t(x);
                        const double got = ValueAt(run.dst, at, c.typeCode);
                        const double alone = ValueAt(planeResults[size_t(ch)], atAlone, c.typeCode);
                        // The one-channel pass adds its taps in the opposite order, so an interior
                        // sum near 127.5 can be stored as 127 in one run and 128 in the other;
                        // hence one unit for integers and 0.001 for floats. Border pixels get no
                        // allowance.
                        const double tolerance =
                            InteriorPixel(c, x, y) ? (c.typeCode == ResizeType32f ? 1e-3 : 1.0) : 0.0;
                        ASSERT_LE(std::fabs(got - alone), tolerance)
                            << "pixel " << x << "," << y << " channel " << ch;
                    }
        });

        // Planar: the one-channel kernels per plane, to the bit.
        const size_t planeBytes = size_t(one.dstStep) * size_t(c.dstSize.height);
        std::vector<std::vector<uint8_t>> out(size_t(c.channels), std::vector<uint8_t>(planeBytes, 0));
        const void* srcPlanes[4];
        void* dstPlanes[4];
        // The pointers are taken only after all planes have been added, because a growing outer
        // vector moves its elements.
        for (int ch = 0; ch < c.channels; ++ch) {
            srcPlanes[ch] = planes[size_t(ch)].data();
            dstPlanes[ch] = out[size_t(ch)].data();
        }
        // Sized for all channels, although the steps passed to the driver are those of a single
        // plane.
        std::vector<uint8_t> work(size_t(ri::ResizeBufferBytes(c.srcRoi, c.dstRoi, c.channels, c.interpolation)));
        // Here the image arguments are arrays of plane pointers, marked by the final 1.
        ASSERT_EQ(ri::ResizeDriver(srcPlanes, c.srcSize, one.srcStep, dstPlanes, one.dstStep, m.dstX, m.dstY,
                                   m.width, m.height, m.invX, m.invY, m.xOffset, m.yOffset, 0.0, c.interpolation,
                                   work.data(), c.channels, c.channels, c.typeCode, 1),
                  StatusNoError);
        // Compares whole planes, including what lies outside the rectangle. Both sides began as
        // zeros, so a stray write by either one would show.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_TRUE(out[size_t(ch)] == planeResults[size_t(ch)]) << "plane " << ch;
    }
}

} // namespace
