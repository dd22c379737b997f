// Area-averaging reduction (super-sampling) of the resizer: the dispatch that
// turns a plan into the footprint geometry and picks a kernel, the reduction
// kernels for fractional and whole ratios with their row padders and row
// accumulators, and the block kernels of the one-channel float whole-ratio path.
//
// Every destination pixel is areaFactor times the sum of the source samples
// under its footprint (invXFactor x invYFactor source pixels), each weighted by
// the share of it the footprint covers. The source is read through a padded
// grid: leftCount / topCount copies of the first column / row before it,
// rightCount / bottomCount copies of the last after it. All four counts are
// numbers of source rows or columns, not destination pixels.
//
// Kernels work one destination row at a time: a vertical pass sums the source
// rows of the row's run into the work row (32-bit floats, or 32-bit integers
// for whole ratios of integer types), the row padder extends it with copies of
// its edge pixels, a horizontal pass reduces it in place, a conversion writes
// the destination row. Float sums keep a fixed order (down each column from
// the top, then across from the left), so every processor variant gives the
// same bytes; whole-ratio sums of integer samples are exact.
//
// Results never leave the range of the samples they are made of: every
// destination row is kept within the per-channel [min, max] of the source rows
// its run reads, so a uniform image stays uniform and rounding can neither wrap
// an integer sample nor push a float one past its neighbours.
//
// Steps are in bytes (unlike the other resize kernels); the kernels check
// nothing: the dispatch, behind the set-up, passes consistent counts.
#pragma once

#include "primitives/ResizeKernels.h"
#include "primitives/SuperSampleFootprint.h"

#include <cstdint>

namespace prim {
namespace PRIM_VARIANT {

// The footprint and its runs, shared by every variant.
using prim::SuperSampleEpsilon;
using prim::SuperSampleFootprint;
using prim::SuperSampleGeometry;
using prim::SuperSampleRun;
using prim::SuperSampleRunWalk;

// Where the dispatch keeps its work in the buffer: the work row from `row`,
// and when room is guaranteed the table of column runs from `runs` (-1: none).
// `end` counts the bytes used from `buffer`, its rounding to 16 included.
struct SuperSampleWorkLayout
{
    int64_t row;
    int64_t runs;
    int64_t end;
};
SuperSampleWorkLayout SuperSampleLayoutWork(const SuperSampleGeometry& g, int32_t dstWidth,
                                            double invXFactor, int32_t pixelStride,
                                            const uint8_t* buffer);

// Whole-ratio sums of integer samples use 64-bit work-row entries when a
// column of yRatio samples could leave the 32-bit range.
constexpr int32_t SuperSampleWideColumnRatio = 32768;

// The dispatch and the set-up's size query (see SuperSampleDispatch in
// ResizeKernels.h).
PrimitiveStatus ResizeSuperSampleDispatch(const void* src, ImageSize srcSize, int32_t srcStep,
                                          void* origin, int32_t dstStep, int32_t dstX, int32_t dstY,
                                          int32_t dstWidth, int32_t dstHeight, double invXFactor,
                                          double invYFactor, double xOffset, double yOffset,
                                          double areaFactor, uint8_t* buffer, int32_t pixelStride,
                                          int32_t channels, int32_t typeCode, int32_t planar);
int64_t ResizeSuperSampleWorkBytes(const ResizePlan& plan, ImageSize srcSize, int32_t pixelStride,
                                   const uint8_t* buffer);

// ---------------------------------------------------------------------------
// Fractional ratios. Arguments: src at the first real source pixel read, dst at
// the first destination pixel, steps in bytes, srcWidth real columns per row,
// the destination size, the four counts, pixelStride (three-channel members),
// the work row (16-byte aligned; (padLeft + srcWidth + padRight) pixels of
// floats), the coverages of padded column and row 0 (at most 1e-7: the run
// starts on its edge), the inverse factors and the area factor.
#define PRIM_SUPER_FRACTIONAL(Name, T)                                                             \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,           \
              int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom,              \
              int32_t padLeft, int32_t padRight, float* workRow, double xCoverage,                  \
              double yCoverage, double invXFactor, double invYFactor, double areaFactor);
#define PRIM_SUPER_FRACTIONAL_C3(Name, T)                                                          \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,           \
              int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom,              \
              int32_t padLeft, int32_t padRight, int32_t pixelStride, float* workRow,               \
              double xCoverage, double yCoverage, double invXFactor, double invYFactor,             \
              double areaFactor);
PRIM_SUPER_FRACTIONAL(ResizeSuperSample8uC1, uint8_t)
PRIM_SUPER_FRACTIONAL_C3(ResizeSuperSample8uC3, uint8_t)
PRIM_SUPER_FRACTIONAL(ResizeSuperSample8uC4, uint8_t)
PRIM_SUPER_FRACTIONAL(ResizeSuperSample16uC1, uint16_t)
PRIM_SUPER_FRACTIONAL_C3(ResizeSuperSample16uC3, uint16_t)
PRIM_SUPER_FRACTIONAL(ResizeSuperSample16uC4, uint16_t)
PRIM_SUPER_FRACTIONAL(ResizeSuperSample32fC1, float)
PRIM_SUPER_FRACTIONAL_C3(ResizeSuperSample32fC3, float)
PRIM_SUPER_FRACTIONAL(ResizeSuperSample32fC4, float)
PRIM_SUPER_FRACTIONAL(ResizeSuperSample16sC1, int16_t)
PRIM_SUPER_FRACTIONAL_C3(ResizeSuperSample16sC3, int16_t)
PRIM_SUPER_FRACTIONAL(ResizeSuperSample16sC4, int16_t)
#undef PRIM_SUPER_FRACTIONAL
#undef PRIM_SUPER_FRACTIONAL_C3

// The fractional kernels' row padders: turn a work row of `width` pixels into
// padLeft + width + padRight pixels, the new ones copies of the edge pixels.
#define PRIM_SUPER_PAD(Name, E) void Name(E* workRow, int32_t width, int32_t padLeft, int32_t padRight);
#define PRIM_SUPER_PAD_C3(Name, E)                                                                 \
    void Name(E* workRow, int32_t width, int32_t padLeft, int32_t padRight, int32_t pixelStride);
PRIM_SUPER_PAD(SuperSamplePadRow8uC1, float)
PRIM_SUPER_PAD_C3(SuperSamplePadRow8uC3, float)
PRIM_SUPER_PAD(SuperSamplePadRow8uC4, float)
PRIM_SUPER_PAD(SuperSamplePadRow16uC1, float)
PRIM_SUPER_PAD_C3(SuperSamplePadRow16uC3, float)
PRIM_SUPER_PAD(SuperSamplePadRow16uC4, float)
PRIM_SUPER_PAD(SuperSamplePadRow32fC1, float)
PRIM_SUPER_PAD_C3(SuperSamplePadRow32fC3, float)
PRIM_SUPER_PAD(SuperSamplePadRow32fC4, float)
PRIM_SUPER_PAD(SuperSamplePadRow16sC1, float)
PRIM_SUPER_PAD_C3(SuperSamplePadRow16sC3, float)
PRIM_SUPER_PAD(SuperSamplePadRow16sC4, float)
// The whole-ratio three- and four-channel padders (32-bit entries as they are).
PRIM_SUPER_PAD_C3(SuperSampleIntPadRow8uC3, int32_t)
PRIM_SUPER_PAD(SuperSampleIntPadRow8uC4, int32_t)
PRIM_SUPER_PAD_C3(SuperSampleIntPadRow16uC3, int32_t)
PRIM_SUPER_PAD(SuperSampleIntPadRow16uC4, int32_t)
PRIM_SUPER_PAD_C3(SuperSampleIntPadRow32fC3, float)
PRIM_SUPER_PAD(SuperSampleIntPadRow32fC4, float)
PRIM_SUPER_PAD_C3(SuperSampleIntPadRow16sC3, int32_t)
PRIM_SUPER_PAD(SuperSampleIntPadRow16sC4, int32_t)
#undef PRIM_SUPER_PAD
#undef PRIM_SUPER_PAD_C3

// ---------------------------------------------------------------------------
// Whole ratios: floor(invXFactor) x floor(invYFactor) blocks of the padded grid
// from its first row and column. The same integer arguments as the fractional
// kernels, then the inverse factors and the area factor. The work row holds
// 32-bit integer sums for integer samples (64-bit once yRatio exceeds
// SuperSampleWideColumnRatio), float sums for float samples.
#define PRIM_SUPER_INT(Name, T, E)                                                                 \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,           \
              int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom,              \
              int32_t padLeft, int32_t padRight, E* workRow, double invXFactor,                     \
              double invYFactor, double areaFactor);
#define PRIM_SUPER_INT_C3(Name, T, E)                                                              \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,           \
              int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom,              \
              int32_t padLeft, int32_t padRight, int32_t pixelStride, E* workRow,                   \
              double invXFactor, double invYFactor, double areaFactor);
PRIM_SUPER_INT(ResizeSuperSampleIntRatio8uC1, uint8_t, int32_t)
PRIM_SUPER_INT_C3(ResizeSuperSampleIntRatio8uC3, uint8_t, int32_t)
PRIM_SUPER_INT(ResizeSuperSampleIntRatio8uC4, uint8_t, int32_t)
PRIM_SUPER_INT(ResizeSuperSampleIntRatio16uC1, uint16_t, int32_t)
PRIM_SUPER_INT_C3(ResizeSuperSampleIntRatio16uC3, uint16_t, int32_t)
PRIM_SUPER_INT(ResizeSuperSampleIntRatio16uC4, uint16_t, int32_t)
PRIM_SUPER_INT(ResizeSuperSampleIntRatio32fC1, float, float)
PRIM_SUPER_INT_C3(ResizeSuperSampleIntRatio32fC3, float, float)
PRIM_SUPER_INT(ResizeSuperSampleIntRatio32fC4, float, float)
PRIM_SUPER_INT(ResizeSuperSampleIntRatio16sC1, int16_t, int32_t)
PRIM_SUPER_INT_C3(ResizeSuperSampleIntRatio16sC3, int16_t, int32_t)
PRIM_SUPER_INT(ResizeSuperSampleIntRatio16sC4, int16_t, int32_t)
#undef PRIM_SUPER_INT
#undef PRIM_SUPER_INT_C3

// Row accumulators: add `rows` source rows, srcStep bytes apart (0 adds one row
// `rows` times), into the first width pixels of the work row, row by row.
#define PRIM_SUPER_ACC(Name, T, E)                                                                 \
    void Name(const T* src, int32_t srcStep, int32_t width, int32_t rows, E* workRow);
#define PRIM_SUPER_ACC_C3(Name, T, E)                                                              \
    void Name(const T* src, int32_t srcStep, int32_t width, int32_t rows, E* workRow,              \
              int32_t pixelStride);
PRIM_SUPER_ACC(SuperSampleAccumulateRows8uC1, uint8_t, int32_t)
PRIM_SUPER_ACC_C3(SuperSampleAccumulateRows8uC3, uint8_t, int32_t)
PRIM_SUPER_ACC(SuperSampleAccumulateRows8uC4, uint8_t, int32_t)
PRIM_SUPER_ACC(SuperSampleAccumulateRows16uC1, uint16_t, int32_t)
PRIM_SUPER_ACC_C3(SuperSampleAccumulateRows16uC3, uint16_t, int32_t)
PRIM_SUPER_ACC(SuperSampleAccumulateRows16uC4, uint16_t, int32_t)
PRIM_SUPER_ACC(SuperSampleAccumulateRows32fC1, float, float)
PRIM_SUPER_ACC_C3(SuperSampleAccumulateRows32fC3, float, float)
PRIM_SUPER_ACC(SuperSampleAccumulateRows32fC4, float, float)
PRIM_SUPER_ACC(SuperSampleAccumulateRows16sC1, int16_t, int32_t)
PRIM_SUPER_ACC_C3(SuperSampleAccumulateRows16sC3, int16_t, int32_t)
PRIM_SUPER_ACC(SuperSampleAccumulateRows16sC4, int16_t, int32_t)
#undef PRIM_SUPER_ACC
#undef PRIM_SUPER_ACC_C3

// ---------------------------------------------------------------------------
// Block kernels of the one-channel float whole-ratio path, X columns by Y rows
// per destination pixel (X, Y from 2, 4, 8, 16): srcWidth = X x destination
// width; dstHeight destination rows from Y x dstHeight source rows; workRow
// holds srcWidth floats.
#define PRIM_SUPER_BLOCK(XR, YR)                                                                     \
    void SuperSampleBlock32fC1X##XR##Y##YR(const float* src, float* dst, int32_t srcStep,            \
                                         int32_t dstStep, int32_t srcWidth, int32_t dstHeight,     \
                                         double areaFactor, float* workRow);
#define PRIM_SUPER_BLOCK_ROW(X)                                                                    \
    PRIM_SUPER_BLOCK(X, 2) PRIM_SUPER_BLOCK(X, 4) PRIM_SUPER_BLOCK(X, 8) PRIM_SUPER_BLOCK(X, 16)
PRIM_SUPER_BLOCK_ROW(2)
PRIM_SUPER_BLOCK_ROW(4)
PRIM_SUPER_BLOCK_ROW(8)
PRIM_SUPER_BLOCK_ROW(16)
#undef PRIM_SUPER_BLOCK_ROW
#undef PRIM_SUPER_BLOCK

using SuperSampleBlockKernel = void (*)(const float* src, float* dst, int32_t srcStep,
                                        int32_t dstStep, int32_t srcWidth, int32_t dstHeight,
                                        double areaFactor, float* workRow);
// Whole ratio 0 .. 16 -> row or column of the block table, -1 without a kernel.
extern const int32_t SuperSampleRatioMap[17];
// Entry 4 x map(X) + map(Y).
extern const SuperSampleBlockKernel SuperSampleBlockTable[16];

// The fractional reduction with the column runs taken from a table (one per
// destination column, built by SuperSampleRunWalk) instead of being rebuilt for
// every row. Same arguments as the kernels, pixelStride for every layout.
void SuperSampleFractionalWithRuns(int32_t typeCode, int32_t channels, const void* src, void* dst,
                                   int32_t srcStep, int32_t dstStep, int32_t srcWidth,
                                   int32_t dstWidth, int32_t dstHeight, int32_t padTop,
                                   int32_t padBottom, int32_t padLeft, int32_t padRight,
                                   int32_t pixelStride, float* workRow, double xCoverage,
                                   double yCoverage, double invXFactor, double invYFactor,
                                   double areaFactor, const SuperSampleRun* columnRuns);

} // namespace PRIM_VARIANT
} // namespace prim
