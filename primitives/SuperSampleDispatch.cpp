// Super-sampling dispatch: the choice between the whole-ratio and the
// fractional kernels for a footprint (SuperSampleFootprint.h), the work-buffer
// layout, and the set-up's query of how much of the buffer a call will use.
#include "primitives/SuperSample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace prim::PRIM_VARIANT {

namespace {

// Carries out one super-sampling call: the footprint gives the geometry, LayoutWork places the
// work row and perhaps a table of column runs in the caller's buffer, and Reduce sends each plane
// to a kernel chosen by ratio, sample type and channel layout. ResizeSuperSampleWorkBytes goes
// through the same footprint and layout steps without touching pixels, so a change to LayoutWork
// changes both the query and the real call. The buffer is the only working storage, and planes use
// it one after another.
template <typename T>
T* Offset(T* p, ptrdiff_t bytes)
{
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) + bytes);
}

} // namespace

// The work row first; then, for the fractional kernels, the table of column
// runs, but only where the buffer surely has room for it: the caller took the
// buffer's size from ResizeBufferSize for a source region that the rectangle
// lies inside, so at least (dstWidth - 1.5) x invXFactor columns wide, and for
// which it reports 16 + 8 x channels x (width rounded up to 16) bytes, and
// 16 more for rounding the start. The end counts the most that rounding can
// take, so that whether a call fits never depends on where the buffer starts.
static SuperSampleWorkLayout LayoutWork(const SuperSampleGeometry& g, int32_t dstWidth,
                                        double invXFactor, int32_t rowStride, int32_t sizeChannels,
                                        const uint8_t* buffer)
{
    // rowStride is the number of entries a pixel takes in the work row, while sizeChannels only
    // scales the room the buffer is assumed to have. They differ for planar images, whose rows
    // hold one channel although the buffer was sized for all of them.
    SuperSampleWorkLayout layout;
    const int64_t origin = static_cast<int64_t>(reinterpret_cast<uintptr_t>(buffer));
    int64_t at = AlignUp(origin, 16);
    layout.row = at - origin;
    // Entries widen to 8 bytes only above the limit: 32768 rows of 65535 sum to 2147450880, which
    // still fits in int32_t, but one more row gives 2147516415, which does not.
    const int64_t entryBytes = g.integerRatio && g.yRatio > SuperSampleWideColumnRatio ? 8 : 4;
    const int64_t rowBytes = int64_t(g.paddedColumns) * rowStride * entryBytes;
    at += rowBytes;
    layout.runs = -1;
    // Whole ratios take equal blocks and need no runs. With a single destination column the width
    // estimate below would be negative.
    if (!g.integerRatio && dstWidth > 2) {
        const int64_t start = AlignUp(at, 16);
        const int64_t end = start + int64_t(dstWidth) * int64_t(sizeof(SuperSampleRun));
        // A lower bound on the source region's width, rounded down to stay on the low side. For
        // dstWidth 100 and invXFactor 2.5 it is floor(246.25) = 246, which guarantees 16 + 8 x 246
        // = 1984 bytes for one channel.
        const double regionWidth = std::floor((dstWidth - 1.5) * invXFactor);
        const double guaranteed = 16.0 + 8.0 * sizeChannels * regionWidth;
        // The end is measured from the unaligned start, so both alignment gaps count against the
        // guarantee. If the table does not fit, runs stays -1 and at still marks the end of the
        // work row.
        if (double(end - origin) <= guaranteed) {
            layout.runs = start - origin;
            at = end;
        }
    }
    // Without a table this always yields 15 + rowBytes: a 1000-byte row that lost 3 bytes to
    // alignment ends at 1003 but is reported as 1015.
    layout.end = std::max(at - origin, 15 + rowBytes);
    return layout;
}

// Uses pixelStride both for the entries per pixel and for the channel count of the size guarantee;
// the dispatch passes the two separately.
SuperSampleWorkLayout SuperSampleLayoutWork(const SuperSampleGeometry& g, int32_t dstWidth,
                                            double invXFactor, int32_t pixelStride,
                                            const uint8_t* buffer)
{
    return LayoutWork(g, dstWidth, invXFactor, pixelStride, pixelStride, buffer);
}

int64_t ResizeSuperSampleWorkBytes(const ResizePlan& plan, ImageSize srcSize, int32_t pixelStride,
                                   const uint8_t* buffer)
{
    const SuperSampleGeometry g =
        SuperSampleFootprint(srcSize, plan.dstX, plan.dstY, plan.dstWidth, plan.dstHeight,
                             plan.invXFactor, plan.invYFactor, plan.xOffset, plan.yOffset);
    // With no usable geometry the answer is the largest int64_t, so a comparison with any real
    // buffer size fails.
    if (!g.valid)
        return std::numeric_limits<int64_t>::max();
    return SuperSampleLayoutWork(g, plan.dstWidth, plan.invXFactor, pixelStride, buffer).end;
}

namespace {

// The whole-ratio kernel of a type and layout.
template <typename T>
void CallIntRatio(int32_t layout, const T* s, T* d, int32_t srcStep, int32_t dstStep,
                  const SuperSampleGeometry& g, int32_t dstWidth, int32_t dstHeight, int32_t pixelStride,
                  void* work, double invX, double invY, double area);

// Defines one specialization per sample type. E must match the work-row type of the three kernels
// named, as work arrives untyped. Layouts other than 1 and 4 go to the C3 kernel, the only one
// that takes pixelStride.
#define PRIM_CALL_INT(T, E, C1, C3, C4)                                                            \
    template <>                                                                                    \
    void CallIntRatio<T>(int32_t layout, const T* s, T* d, int32_t srcStep, int32_t dstStep,     \
                         const SuperSampleGeometry& g, int32_t dstWidth, int32_t dstHeight,       \
                         int32_t pixelStride, void* work, double invX, double invY, double area)  \
    {                                                                                              \
        E* w = static_cast<E*>(work);                                                             \
        if (layout == 1)                                                                           \
            C1(s, d, srcStep, dstStep, g.srcColumns, dstWidth, dstHeight, g.topCount,            \
               g.bottomCount, g.leftCount, g.rightCount, w, invX, invY, area);                    \
        else if (layout == 4)                                                                      \
            C4(s, d, srcStep, dstStep, g.srcColumns, dstWidth, dstHeight, g.topCount,            \
               g.bottomCount, g.leftCount, g.rightCount, w, invX, invY, area);                    \
        else                                                                                       \
            C3(s, d, srcStep, dstStep, g.srcColumns, dstWidth, dstHeight, g.topCount,            \
               g.bottomCount, g.leftCount, g.rightCount, pixelStride, w, invX, invY, area);       \
    }
PRIM_CALL_INT(uint8_t, int32_t, ResizeSuperSampleIntRatio8uC1, ResizeSuperSampleIntRatio8uC3,
              ResizeSuperSampleIntRatio8uC4)
PRIM_CALL_INT(uint16_t, int32_t, ResizeSuperSampleIntRatio16uC1, ResizeSuperSampleIntRatio16uC3,
              ResizeSuperSampleIntRatio16uC4)
PRIM_CALL_INT(float, float, ResizeSuperSampleIntRatio32fC1, ResizeSuperSampleIntRatio32fC3,
              ResizeSuperSampleIntRatio32fC4)
PRIM_CALL_INT(int16_t, int32_t, ResizeSuperSampleIntRatio16sC1, ResizeSuperSampleIntRatio16sC3,
              ResizeSuperSampleIntRatio16sC4)
#undef PRIM_CALL_INT

template <typename T>
void Reduce(int32_t typeCode, int32_t layout, const void* src, void* dst, int32_t srcStep,
            int32_t dstStep, const SuperSampleGeometry& g, int32_t dstWidth, int32_t dstHeight,
            int32_t pixelStride, void* work, double invX, double invY, double area,
            const SuperSampleRun* runs)
{
    // Only the fractional path needs the partial coverages of the first padded column and row, and
    // the runs. It takes untyped pointers, hence typeCode beside T.
    if (g.integerRatio)
        CallIntRatio<T>(layout, static_cast<const T*>(src), static_cast<T*>(dst), srcStep, dstStep, g,
                        dstWidth, dstHeight, pixelStride, work, invX, invY, area);
    else
        SuperSampleFractionalWithRuns(typeCode, layout, src, dst, srcStep, dstStep, g.srcColumns,
                                      dstWidth, dstHeight, g.topCount, g.bottomCount, g.leftCount,
                                      g.rightCount, pixelStride, static_cast<float*>(work),
                                      g.coverFracX, g.coverFracY, invX, invY, area, runs);
}

} // namespace

PrimitiveStatus ResizeSuperSampleDispatch(const void* src, ImageSize srcSize, int32_t srcStep,
                                          void* origin, int32_t dstStep, int32_t dstX, int32_t dstY,
                                          int32_t dstWidth, int32_t dstHeight, double invXFactor,
                                          double invYFactor, double xOffset, double yOffset,
                                          double areaFactor, uint8_t* buffer, int32_t pixelStride,
                                          int32_t channels, int32_t typeCode, int32_t planar)
{
    // Codes outside this range write nothing and still report success. The switch below relies on
    // this test, since its default case handles every remaining code as int16_t.
    if (typeCode < PixelType8u || typeCode > PixelType16s)
        return StatusNoError;
    const SuperSampleGeometry g = SuperSampleFootprint(srcSize, dstX, dstY, dstWidth, dstHeight,
                                                       invXFactor, invYFactor, xOffset, yOffset);
    // The set-up refuses such calls before anything runs; nothing is written.
    if (!g.valid)
        return StatusSizeError;

    const int32_t elementBytes = ElementBytesOf(typeCode);
    // A plane is reduced as a one-channel image whatever the channel count. Layout 3 keeps
    // pixelStride entries per pixel in the work row, so three channels stored four apart need room
    // for four.
    const int32_t layout = planar || channels == 1 ? 1 : channels == 4 ? 4 : 3;
    const int32_t rowStride = layout == 3 ? pixelStride : layout;
    const SuperSampleWorkLayout work =
        LayoutWork(g, dstWidth, invXFactor, rowStride, channels, buffer);
    void* row = buffer + work.row;
    SuperSampleRun* runs = nullptr;
    if (work.runs >= 0) {
        runs = reinterpret_cast<SuperSampleRun*>(buffer + work.runs);
        // Filled once, before the plane loop, because the column runs depend only on the
        // horizontal geometry, which all rows and planes share.
        SuperSampleRunWalk walk(g.coverFracX, invXFactor, g.paddedColumns);
        for (int32_t j = 0; j < dstWidth; ++j)
            runs[j] = walk.Next();
    }

    // The source at the first real pixel the footprint takes.
    const ptrdiff_t srcOffset =
        ptrdiff_t(g.firstRow > 0 ? g.firstRow : 0) * srcStep +
        ptrdiff_t(g.firstColumn > 0 ? g.firstColumn : 0) * elementBytes * (planar ? 1 : pixelStride);
    const int32_t planes = planar ? channels : 1;
    for (int32_t p = 0; p < planes; ++p) {
        // For planar images src and origin are arrays with one pointer per channel. Only the
        // source is shifted: the destination must already point at pixel (dstX, dstY), which is
        // used here just to find the footprint.
        const void* s = planar ? static_cast<const void* const*>(src)[p] : src;
        void* d = planar ? static_cast<void* const*>(origin)[p] : origin;
        s = Offset(s, srcOffset);
        switch (typeCode) {
        case PixelType8u:
            Reduce<uint8_t>(typeCode, layout, s, d, srcStep, dstStep, g, dstWidth, dstHeight,
                            pixelStride, row, invXFactor, invYFactor, areaFactor, runs);
            break;
        case PixelType16u:
            Reduce<uint16_t>(typeCode, layout, s, d, srcStep, dstStep, g, dstWidth, dstHeight,
                             pixelStride, row, invXFactor, invYFactor, areaFactor, runs);
            break;
        case PixelType32f:
            Reduce<float>(typeCode, layout, s, d, srcStep, dstStep, g, dstWidth, dstHeight,
                          pixelStride, row, invXFactor, invYFactor, areaFactor, runs);
            break;
        default:
            Reduce<int16_t>(typeCode, layout, s, d, srcStep, dstStep, g, dstWidth, dstHeight,
                            pixelStride, row, invXFactor, invYFactor, areaFactor, runs);
            break;
        }
    }
    return StatusNoError;
}

// These sit inside the PRIM_VARIANT namespace, so each variant's slots hold that variant's own
// functions.
const SuperSampleDispatch SuperSampleDispatchSlot = &ResizeSuperSampleDispatch;
const SuperSampleWorkBytes SuperSampleWorkBytesSlot = &ResizeSuperSampleWorkBytes;

} // namespace prim::PRIM_VARIANT
