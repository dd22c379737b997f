// Super-sampling kernels for fractional ratios: every source row and column
// counts with the share of it that the destination pixel's footprint covers.
#include "primitives/SuperSampleRows.h"

#include <limits>

namespace prim::PRIM_VARIANT {
namespace {

using namespace supersample;

// stride: samples from one pixel to the next (source, work row and destination
// alike); channels: samples reduced per pixel.
template <typename T>
void Fractional(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,
                int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom,
                int32_t padLeft, int32_t padRight, int32_t stride, int32_t channels, float* work,
                double xCoverage, double yCoverage, double invXFactor, double invYFactor,
                double areaFactor, const SuperSampleRun* columnRuns)
{
    // An empty size in any direction writes nothing and leaves both dst and the work row
    // untouched.
    if (srcWidth < 1 || dstWidth < 1 || dstHeight < 1)
        return;
    constexpr int32_t NoLimit = std::numeric_limits<int32_t>::max();
    // Length in pixels of the work row once both edges are filled in. It is also the limit for the
    // column runs below, so a rest entry that rounding puts at or past this length is left out
    // instead of being read from beyond the row.
    const int32_t padded = padLeft + srcWidth + padRight;

    // The padded rows the runs reach, less the copies at both ends, are the
    // real source rows: padded row p is source row p - padTop kept inside them.
    SuperSampleRunWalk scan(yCoverage, invYFactor, NoLimit);
    // The walk has to be stepped through every destination row, because each run starts from the
    // rest of the one before. With coverage 0, factor 2.5 and 2 rows, the first run takes entries
    // 0 to 2 (rest 0.5) and the second entries 2 to 4 (lead 0.5), so Reach gives 5.
    for (int32_t i = 0; i < dstHeight; ++i)
        scan.Next();
    const int64_t realRows = int64_t(scan.Reach()) - padTop - padBottom;
    // With a reach of 5, padTop 1 and padBottom 0 there are 4 real rows and lastRow is 3. At least
    // row 0 stays addressable, even if the copies at both ends use up the whole reach.
    const int64_t lastRow = realRows > 1 ? realRows - 1 : 0;
    // The lower clamp serves the top copies, the upper one the bottom copies. With padTop 1,
    // padded rows 0 and 1 both give source row 0.
    auto rowAt = [&](int64_t p) {
        const int64_t r = p - padTop;
        return RowAt(src, srcStep, r < 0 ? 0 : r > lastRow ? lastRow : r);
    };

    // A second walk with the same arguments as the scan, so the runs summed here reach exactly the
    // rows that lastRow was computed from.
    SuperSampleRunWalk rows(yCoverage, invYFactor, NoLimit);
    BandRange range;
    T* out = dst;
    for (int32_t i = 0; i < dstHeight; ++i) {
        const SuperSampleRun run = rows.Next();
        // Reset for each destination row, so that the bounds used in ConvertRow come from this
        // row's band alone.
        range.Reset();
        // An absent lead must not be looked up: a footprint that starts on an edge has firstFull
        // 0, and its lead index would be -1. A null pointer goes with weight 0 instead.
        const T* lead = run.lead > 0.0 ? rowAt(run.firstFull - 1) : nullptr;
        const T* rest = run.rest > 0.0 ? rowAt(int64_t(run.firstFull) + run.count) : nullptr;
        AddRun(lead, run.lead, run.firstFull, run.count, rowAt, rest, run.rest, srcWidth, stride,
               channels, work, range);
        // The edge columns are filled in once on the summed row, not in every source row. This
        // must come after AddRun, which covers only the srcWidth real columns, and before the sums
        // across, whose runs count in padded columns.
        PadRow(work, srcWidth, padLeft, padRight, stride, channels);
        // Ready-made runs are looked up by destination column, and xCoverage is then not read at
        // all. Without them the runs are computed again for each destination row.
        if (columnRuns) {
            FractionalAcross(work, dstWidth, padded, stride, channels, invXFactor,
                             [&](int32_t j) { return columnRuns[j]; });
        } else {
            // Built anew for every row because the walk keeps state and has to start again at
            // column 0. The callback ignores its index, so FractionalAcross must ask for the runs
            // once per pixel and from left to right.
            SuperSampleRunWalk columns(xCoverage, invXFactor, padded);
            FractionalAcross(work, dstWidth, padded, stride, channels, invXFactor,
                             [&](int32_t) { return columns.Next(); });
        }
        ConvertRow(work, out, dstWidth, stride, channels, areaFactor, BandBounds<T>(range, channels));
        out = RowAt(out, dstStep, 1);
    }
}

} // namespace

// Kernels whose pixel layout is fixed by their name. They pass no column runs, so Fractional walks
// the columns itself.
#define PRIM_FRACTIONAL_KERNEL(Name, T, Stride, Channels)                                          \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,           \
              int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom,              \
              int32_t padLeft, int32_t padRight, float* workRow, double xCoverage,                  \
              double yCoverage, double invXFactor, double invYFactor, double areaFactor)            \
    {                                                                                              \
        Fractional(src, dst, srcStep, dstStep, srcWidth, dstWidth, dstHeight, padTop, padBottom,  \
                   padLeft, padRight, Stride, Channels, workRow, xCoverage, yCoverage, invXFactor, \
                   invYFactor, areaFactor, nullptr);                                               \
    }
// Three channels are reduced, but the distance between pixels comes from the caller: a pixelStride
// of 4 reduces three samples out of every four.
#define PRIM_FRACTIONAL_KERNEL_C3(Name, T)                                                         \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,           \
              int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom,              \
              int32_t padLeft, int32_t padRight, int32_t pixelStride, float* workRow,               \
              double xCoverage, double yCoverage, double invXFactor, double invYFactor,             \
              double areaFactor)                                                                   \
    {                                                                                              \
        Fractional(src, dst, srcStep, dstStep, srcWidth, dstWidth, dstHeight, padTop, padBottom,  \
                   padLeft, padRight, pixelStride, 3, workRow, xCoverage, yCoverage, invXFactor,   \
                   invYFactor, areaFactor, nullptr);                                               \
    }
// T is deduced from the src and dst pointers. The work row is float for every sample type, integer
// ones included.
PRIM_FRACTIONAL_KERNEL(ResizeSuperSample8uC1, uint8_t, 1, 1)
PRIM_FRACTIONAL_KERNEL_C3(ResizeSuperSample8uC3, uint8_t)
PRIM_FRACTIONAL_KERNEL(ResizeSuperSample8uC4, uint8_t, 4, 4)
PRIM_FRACTIONAL_KERNEL(ResizeSuperSample16uC1, uint16_t, 1, 1)
PRIM_FRACTIONAL_KERNEL_C3(ResizeSuperSample16uC3, uint16_t)
PRIM_FRACTIONAL_KERNEL(ResizeSuperSample16uC4, uint16_t, 4, 4)
PRIM_FRACTIONAL_KERNEL(ResizeSuperSample32fC1, float, 1, 1)
PRIM_FRACTIONAL_KERNEL_C3(ResizeSuperSample32fC3, float)
PRIM_FRACTIONAL_KERNEL(ResizeSuperSample32fC4, float, 4, 4)
PRIM_FRACTIONAL_KERNEL(ResizeSuperSample16sC1, int16_t, 1, 1)
PRIM_FRACTIONAL_KERNEL_C3(ResizeSuperSample16sC3, int16_t)
PRIM_FRACTIONAL_KERNEL(ResizeSuperSample16sC4, int16_t, 4, 4)
#undef PRIM_FRACTIONAL_KERNEL
#undef PRIM_FRACTIONAL_KERNEL_C3

void SuperSampleFractionalWithRuns(int32_t typeCode, int32_t channels, const void* src, void* dst,
                                   int32_t srcStep, int32_t dstStep, int32_t srcWidth,
                                   int32_t dstWidth, int32_t dstHeight, int32_t padTop,
                                   int32_t padBottom, int32_t padLeft, int32_t padRight,
                                   int32_t pixelStride, float* workRow, double xCoverage,
                                   double yCoverage, double invXFactor, double invYFactor,
                                   double areaFactor, const SuperSampleRun* columnRuns)
{
    // Any channel count other than 1 and 4 is reduced as three channels.
    const int32_t reduced = channels == 1 ? 1 : channels == 4 ? 4 : 3;
    // pixelStride matters for three channels only; one and four channel pixels are always packed.
    const int32_t stride = reduced == 3 ? pixelStride : reduced;
    // The argument only carries the sample type. It is a null pointer that is never read through,
    // and src and dst are cast to the type it names.
    auto run = [&](auto* typed) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(typed)>>;
        // columnRuns, if given, needs one run for each of the dstWidth columns. The padded length
        // is not applied to them here, so they must have been built with that limit already.
        Fractional(static_cast<const T*>(src), static_cast<T*>(dst), srcStep, dstStep, srcWidth,
                   dstWidth, dstHeight, padTop, padBottom, padLeft, padRight, stride, reduced,
                   workRow, xCoverage, yCoverage, invXFactor, invYFactor, areaFactor, columnRuns);
    };
    // A type code not listed here writes nothing, and no error is reported.
    switch (typeCode) {
    case PixelType8u: run(static_cast<uint8_t*>(nullptr)); break;
    case PixelType16u: run(static_cast<uint16_t*>(nullptr)); break;
    case PixelType32f: run(static_cast<float*>(nullptr)); break;
    case PixelType16s: run(static_cast<int16_t*>(nullptr)); break;
    default: break;
    }
}

// Gives callers the same edge filling that Fractional does between its sums down and its sums
// across.
#define PRIM_FRACTIONAL_PAD(Name, Stride, Channels)                                                \
    void Name(float* workRow, int32_t width, int32_t padLeft, int32_t padRight)                   \
    {                                                                                              \
        PadRow(workRow, width, padLeft, padRight, Stride, Channels);                               \
    }
// The stride has to be the one the work row was summed with, or the copied pixels land between the
// real ones.
#define PRIM_FRACTIONAL_PAD_C3(Name)                                                               \
    void Name(float* workRow, int32_t width, int32_t padLeft, int32_t padRight, int32_t pixelStride) \
    {                                                                                              \
        PadRow(workRow, width, padLeft, padRight, pixelStride, 3);                                 \
    }
// The sample type in these names makes no difference to the body, since the work row is float for
// all of them; only stride and channels vary.
PRIM_FRACTIONAL_PAD(SuperSamplePadRow8uC1, 1, 1)
PRIM_FRACTIONAL_PAD_C3(SuperSamplePadRow8uC3)
PRIM_FRACTIONAL_PAD(SuperSamplePadRow8uC4, 4, 4)
PRIM_FRACTIONAL_PAD(SuperSamplePadRow16uC1, 1, 1)
PRIM_FRACTIONAL_PAD_C3(SuperSamplePadRow16uC3)
PRIM_FRACTIONAL_PAD(SuperSamplePadRow16uC4, 4, 4)
PRIM_FRACTIONAL_PAD(SuperSamplePadRow32fC1, 1, 1)
PRIM_FRACTIONAL_PAD_C3(SuperSamplePadRow32fC3)
PRIM_FRACTIONAL_PAD(SuperSamplePadRow32fC4, 4, 4)
PRIM_FRACTIONAL_PAD(SuperSamplePadRow16sC1, 1, 1)
PRIM_FRACTIONAL_PAD_C3(SuperSamplePadRow16sC3)
PRIM_FRACTIONAL_PAD(SuperSamplePadRow16sC4, 4, 4)
#undef PRIM_FRACTIONAL_PAD
#undef PRIM_FRACTIONAL_PAD_C3

} // namespace prim::PRIM_VARIANT
