// Super-sampling dispatch: the footprint of the destination rectangle in the
// source, the choice between the whole-ratio and the fractional kernels, the
// work-buffer layout, and the set-up's query of how much of the buffer a call
// will use.
#include "primitives/SuperSample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace prim::PRIM_VARIANT {

SuperSampleRun SuperSampleRunWalk::Next()
{
    constexpr double E = SuperSampleEpsilon;
    double lead, rest;
    int32_t start, whole;
    if (!started_) {
        started_ = true;
        if (coverage_ > E) {
            // Entry 0 shared with whatever lies before the footprint.
            lead = coverage_;
            const double span = inverse_ - coverage_;
            whole = static_cast<int32_t>(std::floor(E + span));
            rest = span - whole;
            start = 0;
        } else {
            // The footprint starts on the edge of entry 0.
            lead = 0.0;
            whole = static_cast<int32_t>(std::floor(inverse_));
            rest = inverse_ - whole;
            start = -1;
        }
    } else {
        // The rest entry of the run before is this run's lead entry.
        lead = 1.0 - rest_;
        const double span = inverse_ - lead;
        whole = static_cast<int32_t>(std::floor(E + span));
        rest = span - whole;
        start = next_;
    }
    rest_ = rest;
    const int32_t restIndex = start + whole + 1;
    next_ = restIndex;

    SuperSampleRun run;
    run.lead = lead > E ? lead : 0.0;
    run.firstFull = start + 1;
    run.count = whole;
    run.rest = rest > E && restIndex < limit_ ? rest : 0.0;
    reach_ = run.rest > 0.0 ? restIndex + 1 : whole > 0 ? restIndex : start + 1;
    return run;
}

namespace {

// Larger inverse factors, or footprints reaching further, cannot be counted in
// the kernels' int32 entries (and no real picture needs them).
constexpr double MaxInverse = 16777216.0;
constexpr double MaxReach = 1073741824.0;

// One direction of the footprint, up to the choice of the kernel.
struct AxisStart
{
    int32_t first;
    double cover, coverFrac;
    int32_t ratio;
    bool wholeRatio;
};

AxisStart StartOf(double edge, double inverse)
{
    constexpr double E = SuperSampleEpsilon;
    AxisStart a;
    // A position less than 1e-10 below a whole number counts as that number,
    // on either side of 0.
    a.first = static_cast<int32_t>(std::floor(edge + 1e-10));
    a.cover = 1.0 - edge + a.first;
    // A first column (row) covered by no more than E takes no part in any sum:
    // the footprint starts on the edge of the next one.
    if (a.cover <= E) {
        a.first += 1;
        a.cover = 1.0 - edge + a.first;
    }
    a.coverFrac = a.cover - std::trunc(a.cover);
    const double whole = std::trunc(inverse);
    a.ratio = static_cast<int32_t>(whole);
    a.wholeRatio = inverse - whole <= E;
    return a;
}

// The rest of one direction once the kernel is chosen: how far the footprint
// reaches and how much of it lies outside the image.
bool FinishAxis(const AxisStart& a, bool integerRatio, double inverse, int32_t count, int32_t extent,
                int32_t& before, int32_t& after, int32_t& end, int32_t& real, int32_t& padded)
{
    int64_t reach;
    if (integerRatio) {
        // Whole blocks: exactly count x ratio entries, whatever the tolerance
        // of the ratio test left in the inverse factor.
        reach = int64_t(count) * a.ratio;
    } else {
        // Exactly the entries the runs take.
        SuperSampleRunWalk walk(a.coverFrac, inverse, std::numeric_limits<int32_t>::max());
        for (int32_t j = 0; j < count; ++j)
            walk.Next();
        reach = walk.Reach();
    }
    const int64_t last = int64_t(a.first) + reach;
    const int64_t lo = a.first > 0 ? a.first : 0;
    const int64_t hi = last < extent ? last : extent;
    if (hi - lo < 1 || last > std::numeric_limits<int32_t>::max())
        return false;
    before = a.first < 0 ? -a.first : 0;
    after = last > extent ? int32_t(last - extent) : 0;
    end = int32_t(last);
    real = int32_t(hi - lo);
    padded = int32_t(last - a.first);
    return true;
}

template <typename T>
T* Offset(T* p, ptrdiff_t bytes)
{
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) + bytes);
}

} // namespace

SuperSampleGeometry SuperSampleFootprint(ImageSize srcSize, int32_t dstX, int32_t dstY,
                                         int32_t dstWidth, int32_t dstHeight, double invXFactor,
                                         double invYFactor, double xOffset, double yOffset)
{
    SuperSampleGeometry g{};
    g.valid = false;
    if (!(invXFactor > 1.0 && invXFactor <= MaxInverse && invYFactor > 1.0 && invYFactor <= MaxInverse))
        return g;
    if (dstWidth < 1 || dstHeight < 1 || srcSize.width < 1 || srcSize.height < 1)
        return g;
    if (dstWidth * invXFactor > MaxReach || dstHeight * invYFactor > MaxReach)
        return g;
    g.srcLeft = dstX * invXFactor + xOffset;
    g.srcTop = dstY * invYFactor + yOffset;
    if (!(std::fabs(g.srcLeft) <= MaxReach && std::fabs(g.srcTop) <= MaxReach))
        return g;

    const AxisStart x = StartOf(g.srcLeft, invXFactor);
    const AxisStart y = StartOf(g.srcTop, invYFactor);
    g.integerRatio = x.wholeRatio && y.wholeRatio && x.coverFrac <= SuperSampleEpsilon &&
                     y.coverFrac <= SuperSampleEpsilon;
    g.xRatio = x.ratio;
    g.yRatio = y.ratio;
    g.firstColumn = x.first;
    g.firstRow = y.first;
    g.coverX = x.cover;
    g.coverY = y.cover;
    g.coverFracX = x.coverFrac;
    g.coverFracY = y.coverFrac;
    g.valid = FinishAxis(x, g.integerRatio, invXFactor, dstWidth, srcSize.width, g.leftCount,
                         g.rightCount, g.endColumn, g.srcColumns, g.paddedColumns) &&
              FinishAxis(y, g.integerRatio, invYFactor, dstHeight, srcSize.height, g.topCount,
                         g.bottomCount, g.endRow, g.srcRows, g.paddedRows);
    return g;
}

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
    SuperSampleWorkLayout layout;
    const int64_t origin = static_cast<int64_t>(reinterpret_cast<uintptr_t>(buffer));
    int64_t at = AlignUp(origin, 16);
    layout.row = at - origin;
    const int64_t entryBytes = g.integerRatio && g.yRatio > SuperSampleWideColumnRatio ? 8 : 4;
    const int64_t rowBytes = int64_t(g.paddedColumns) * rowStride * entryBytes;
    at += rowBytes;
    layout.runs = -1;
    if (!g.integerRatio && dstWidth > 2) {
        const int64_t start = AlignUp(at, 16);
        const int64_t end = start + int64_t(dstWidth) * int64_t(sizeof(SuperSampleRun));
        const double regionWidth = std::floor((dstWidth - 1.5) * invXFactor);
        const double guaranteed = 16.0 + 8.0 * sizeChannels * regionWidth;
        if (double(end - origin) <= guaranteed) {
            layout.runs = start - origin;
            at = end;
        }
    }
    layout.end = std::max(at - origin, 15 + rowBytes);
    return layout;
}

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
    if (typeCode < PixelType8u || typeCode > PixelType16s)
        return StatusNoError;
    const SuperSampleGeometry g = SuperSampleFootprint(srcSize, dstX, dstY, dstWidth, dstHeight,
                                                       invXFactor, invYFactor, xOffset, yOffset);
    // The set-up refuses such calls before anything runs; nothing is written.
    if (!g.valid)
        return StatusSizeError;

    const int32_t elementBytes = ElementBytesOf(typeCode);
    const int32_t layout = planar || channels == 1 ? 1 : channels == 4 ? 4 : 3;
    const int32_t rowStride = layout == 3 ? pixelStride : layout;
    const SuperSampleWorkLayout work =
        LayoutWork(g, dstWidth, invXFactor, rowStride, channels, buffer);
    void* row = buffer + work.row;
    SuperSampleRun* runs = nullptr;
    if (work.runs >= 0) {
        runs = reinterpret_cast<SuperSampleRun*>(buffer + work.runs);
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

const SuperSampleDispatch SuperSampleDispatchSlot = &ResizeSuperSampleDispatch;
const SuperSampleWorkBytes SuperSampleWorkBytesSlot = &ResizeSuperSampleWorkBytes;

} // namespace prim::PRIM_VARIANT
