// The resizer's shared declarations: the plan that the set-up hands to the
// driver, the driver itself, the coordinate and weight tables it builds in the
// caller's work buffer, the weight functions, and every kernel the driver calls
// with the tables that select them.
//
// Road of one resize: a ResizeImage entry runs ResizeSetup (checks, small-source
// rule, destination rectangle, inverse mapping), then ResizeDriver, which either
// hands an InterpSuperSample call to the super-sampling dispatch or builds its
// tables in the work buffer, calls the border kernel of the mode and then the
// interior kernel; the entry then runs an edge pass when a flag asks for one.
//
// Conventions every kernel shares:
// - Steps and table offsets count elements (one channel value), never bytes;
//   the super-sampling kernels alone take row steps in bytes.
// - rowOffsets[i] is the element offset, from the source image's first pixel, of
//   the source row a destination row starts from (row index x source step);
//   colOffsets[j] is the element offset within a source row of the source pixel
//   a destination column starts from (column index x pixel stride, the bare
//   index for one channel and for planar data). A tap is therefore read at
//   src + rowOffsets[i] + colOffsets[j] (+ k x step, + k x pixel stride).
// - Index tables hold floor of the source coordinate. The driver stores indexes
//   beyond the image as -1 (before the first row or column) or as the last
//   index: the border kernels treat every such row or column as lying between
//   the edge pixel and the one beyond, with its own fraction.
// - Cubic weights apply to the taps floor - 1 .. floor + 2, Lanczos weights to
//   floor - 2 .. floor + 3, four or six floats per row and per column.
// - Interleaved (Cn) kernels get pixelStride (elements between pixels) and
//   channels (channels computed): the entries pass (3, 3) and (4, 4); the pair
//   (4, 3) leaves the fourth element of each destination pixel untouched. C1
//   kernels take the same arguments and ignore the last two.
// - Kernels check nothing and report nothing; the set-up has validated the call.
//
// How a kernel family joins the resizer: define the kernels declared below in a
// new source of this folder (inside namespace prim::PRIM_VARIANT), then put
// PRIM_RESIZE_SLOT(kernel) in place of the nullptr of its slot in
// ResizeKernelTables.cpp. An empty slot makes every call that needs it return
// StatusNotImplemented before anything is written.
#pragma once

#include "primitives/LanczosTable.h"
#include "primitives/Variant.h"

#include <cstddef>

namespace prim {
namespace PRIM_VARIANT {

// The resizer's element types. The entries pass 0, 1 and 2; 16s exists in the
// driver and the kernels only.
enum PixelTypeCode : int32_t
{
    PixelType8u = 0,
    PixelType16u = 1,
    PixelType32f = 2,
    PixelType16s = 3,
};

// Size of one element of a type code, as a shift and in bytes.
inline int32_t ElementShiftOf(int32_t typeCode)
{
    return typeCode == PixelType32f ? 2 : typeCode == PixelType8u ? 0 : 1;
}
inline int32_t ElementBytesOf(int32_t typeCode)
{
    return int32_t(1) << ElementShiftOf(typeCode);
}

// InterpCubic and its three variants, which share the cubic kernels.
inline bool IsCubicMode(int32_t mode)
{
    return mode >= InterpCubic && mode <= InterpCubicBC;
}

// An address (taken as a number) rounded up to a power-of-two alignment: the
// work-buffer layouts align to absolute addresses.
inline int64_t AlignUp(int64_t address, int64_t alignment)
{
    return (address + alignment - 1) & ~(alignment - 1);
}

// Everything the set-up decides for one call.
struct ResizePlan
{
    int32_t dstX;        // first destination column computed (absolute)
    int32_t dstY;        // first destination row computed (absolute)
    int32_t dstWidth;    // columns computed, at least 1
    int32_t dstHeight;   // rows computed, at least 1
    double invXFactor;   // 1 / xFactor
    double invYFactor;   // 1 / yFactor
    double xOffset;      // -xShift / xFactor: source x = dest x * invXFactor + xOffset
    double yOffset;      // -yShift / yFactor
    double areaFactor;   // xFactor * yFactor for InterpSuperSample, else 0
    double mappedLeft;   // mapped source region, clipped to the destination
    double mappedRight;  //   region, in destination pixel units (pixel i
    double mappedTop;    //   covers [i, i + 1))
    double mappedBottom;
    int32_t interpolation;  // effective mode after the small-source rule, no flags
    uint32_t edgeBlend;     // InterpEdgeBlend or 0
    uint32_t edgeFade;      // InterpEdgeFade or 0
};

// Validates a resize call and fills *plan. Returns 0, a negative error (nothing
// decided) or a positive warning (StatusRoiOutsideSource, StatusNothingToDo).
// srcStep (bytes), channels (elements per pixel) and typeCode describe the
// source so that its rows can be checked.
PrimitiveStatus ResizeSetup(const void* src, ImageSize srcSize, ImageRect srcRoi, const void* dst,
                            ImageRect dstRoi, int32_t interpolation, const uint8_t* buffer,
                            ResizePlan* plan, double xFactor, double yFactor, double xShift,
                            double yShift, int32_t srcStep, int32_t channels, int32_t typeCode);

// Checks what the set-up cannot: that the work of the plan fits in the size
// ResizeBufferSize reports for the same arguments (StatusSizeError otherwise)
// and that an edge pass asked for exists (StatusNotImplemented otherwise).
PrimitiveStatus ResizeCheckPlan(const ResizePlan& plan, ImageSize srcSize, ImageRect srcRoi,
                                ImageRect dstRoi, int32_t interpolation, int32_t channels,
                                int32_t typeCode, const uint8_t* buffer);

// Work-buffer size for a destination region (64-bit, no checks): the number
// ResizeBufferSize reports.
int64_t ResizeBufferBytes(ImageRect srcRoi, ImageRect dstRoi, int32_t channels, int32_t mode);

// Writes the plan's rectangle. src and dst are the whole images' first pixels
// (for planar data: arrays of `channels` plane pointers); steps in bytes.
// Returns 0, or StatusNotImplemented (nothing written) while a kernel that the
// call needs is missing. A mode it does not know writes nothing.
PrimitiveStatus ResizeDriver(const void* src, ImageSize srcSize, int32_t srcStep, void* dst,
                             int32_t dstStep, int32_t dstX, int32_t dstY, int32_t dstWidth,
                             int32_t dstHeight, double invXFactor, double invYFactor, double xOffset,
                             double yOffset, double areaFactor, int32_t interpolation, uint8_t* buffer,
                             int32_t pixelStride, int32_t channels, int32_t typeCode, int32_t planar);

// ---------------------------------------------------------------------------
// Tables in the work buffer.

// Band counts: numbers of leading or trailing destination rows (columns) whose
// source coordinate c lies in a band. They are cumulative: the Out counts hold
// c < 0 (top, left) and c >= n - 1 (bottom, right); Band1 adds 0 <= c < 1 and
// n - 2 <= c < n - 1; Band2 adds 1 <= c < 2 and n - 3 <= c < n - 2 (n = source
// height or width). Linear resizes use the Out counts as their border, cubic
// the Band1 counts, Lanczos the Band2 counts; the interior is what lies between.
struct ResizeBandCounts
{
    int32_t topOut, bottomOut, leftOut, rightOut;
    int32_t topBand1, bottomBand1, leftBand1, rightBand1;
    int32_t topBand2, bottomBand2, leftBand2, rightBand2;
};

// One axis of the tables: `count` destination rows (or columns) from `first`.
// Coordinates are c = ((first + i) + 0.5) * inverse - 0.5 + offset; the offset
// entry is floor(c) (kept within -1 .. extent - 1) times `multiplier`; the
// fraction c - floor(c) goes to qFractions (Q14 int16, 16384 = 1.0; pairs
// (16384 - f, f) when `pairs` is set) or to floatFractions, whichever is not
// null. Counts go to lead[0..2] (c < 0, < 1, < 2) and trail[0..2]
// (c >= n - 1, >= n - 2, >= n - 3).
void ResizeBuildAxis(int32_t first, int32_t count, double inverse, double offset, int32_t extent,
                     int32_t multiplier, int32_t* offsets, int16_t* qFractions, bool pairs,
                     float* floatFractions, int32_t lead[3], int32_t trail[3]);

// Byte offsets of the tables from the buffer's start, for a rectangle of
// width x height pixels whose interior is interiorWidth wide. `end` is the
// number of bytes the layout uses, the rounding of the start included.
struct ResizeWorkLayout
{
    int64_t colOffsets, rowOffsets;
    int64_t colFractions, rowFractions;
    int64_t rowBuffers[6];
    int64_t colWeights, rowWeights;
    int64_t end;
};
ResizeWorkLayout ResizeLayoutWork(const uint8_t* buffer, int32_t mode, int32_t typeCode, int32_t width,
                                  int32_t height, int32_t channels, int32_t interiorWidth);

// ---------------------------------------------------------------------------
// Weight functions: four (cubic) or six (Lanczos) floats per fraction, in tap
// order; nothing for count < 1. LanczosWeights returns the fractions done.
void CubicWeightsLagrange(const float* fractions, int32_t count, float* weights);
void CubicWeightsBSpline(const float* fractions, int32_t count, float* weights);
void CubicWeightsCatmullRom(const float* fractions, int32_t count, float* weights);
void CubicWeightsBC(const float* fractions, int32_t count, float* weights);
int32_t LanczosWeights(const float* fractions, int32_t count, float* weights);

// ---------------------------------------------------------------------------
// Kernels. Each family is listed with its arguments once; the members differ
// in element type. Fractions: Q14 int16 for the linear integer kernels, float
// for 32f. Linear row buffers: uint16 (8u: value x 64; 16u), int16 (16s),
// float (32f). Cubic and Lanczos row buffers are float in every type.

// Nearest neighbour, whole rectangle: dst is the rectangle's origin; the source
// step is inside rowOffsets. C3 pixels lie pixelStride elements apart.
#define PRIM_RESIZE_NEAREST(Name, T)                                                               \
    void Name(const T* src, T* dst, int32_t dstStep, int32_t width, int32_t height,                 \
              const int32_t* rowOffsets, const int32_t* colOffsets, int32_t pixelStride);
PRIM_RESIZE_NEAREST(ResizeNearest8uC1, uint8_t)
PRIM_RESIZE_NEAREST(ResizeNearest8uC3, uint8_t)
PRIM_RESIZE_NEAREST(ResizeNearest8uC4, uint8_t)
PRIM_RESIZE_NEAREST(ResizeNearest16uC1, uint16_t)
PRIM_RESIZE_NEAREST(ResizeNearest16uC3, uint16_t)
PRIM_RESIZE_NEAREST(ResizeNearest16uC4, uint16_t)
PRIM_RESIZE_NEAREST(ResizeNearest32fC1, float)
PRIM_RESIZE_NEAREST(ResizeNearest32fC3, float)
PRIM_RESIZE_NEAREST(ResizeNearest32fC4, float)
PRIM_RESIZE_NEAREST(ResizeNearest16sC1, int16_t)
PRIM_RESIZE_NEAREST(ResizeNearest16sC3, int16_t)
PRIM_RESIZE_NEAREST(ResizeNearest16sC4, int16_t)
#undef PRIM_RESIZE_NEAREST

// Bilinear interior: dst is the interior origin; the tables start at the first
// interior row and column (fractions moved down in place by the driver).
#define PRIM_RESIZE_LINEAR_INTERIOR(Name, T, F, B)                                                 \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height, \
              const int32_t* rowOffsets, const int32_t* colOffsets, const F* rowFractions,           \
              const F* colFractions, B* rowBuffer0, B* rowBuffer1, int32_t pixelStride,             \
              int32_t channels);
PRIM_RESIZE_LINEAR_INTERIOR(ResizeLinearInterior8uC1, uint8_t, int16_t, uint16_t)
PRIM_RESIZE_LINEAR_INTERIOR(ResizeLinearInterior8uCn, uint8_t, int16_t, uint16_t)
PRIM_RESIZE_LINEAR_INTERIOR(ResizeLinearInterior16uC1, uint16_t, int16_t, uint16_t)
PRIM_RESIZE_LINEAR_INTERIOR(ResizeLinearInterior16uCn, uint16_t, int16_t, uint16_t)
PRIM_RESIZE_LINEAR_INTERIOR(ResizeLinearInterior32fC1, float, float, float)
PRIM_RESIZE_LINEAR_INTERIOR(ResizeLinearInterior32fCn, float, float, float)
PRIM_RESIZE_LINEAR_INTERIOR(ResizeLinearInterior16sC1, int16_t, int16_t, int16_t)
PRIM_RESIZE_LINEAR_INTERIOR(ResizeLinearInterior16sCn, int16_t, int16_t, int16_t)
#undef PRIM_RESIZE_LINEAR_INTERIOR

// Cubic interior: dst is the interior origin; rowOffsets, colOffsets from the
// first interior row and column, rowWeights and colWeights likewise (4 each).
// The filtered rows slide down in a RowWindow (ResizeRowWindow.h); results
// are stored by the rules of ResizeStore.h, as the cubic and Lanczos border
// kernels store theirs.
#define PRIM_RESIZE_CUBIC_INTERIOR(Name, T)                                                        \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height, \
              const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,        \
              const float* colWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,     \
              float* rowBuffer3, int32_t pixelStride, int32_t channels);
PRIM_RESIZE_CUBIC_INTERIOR(ResizeCubicInterior8uC1, uint8_t)
PRIM_RESIZE_CUBIC_INTERIOR(ResizeCubicInterior8uCn, uint8_t)
PRIM_RESIZE_CUBIC_INTERIOR(ResizeCubicInterior16uC1, uint16_t)
PRIM_RESIZE_CUBIC_INTERIOR(ResizeCubicInterior16uCn, uint16_t)
PRIM_RESIZE_CUBIC_INTERIOR(ResizeCubicInterior32fC1, float)
PRIM_RESIZE_CUBIC_INTERIOR(ResizeCubicInterior32fCn, float)
PRIM_RESIZE_CUBIC_INTERIOR(ResizeCubicInterior16sC1, int16_t)
PRIM_RESIZE_CUBIC_INTERIOR(ResizeCubicInterior16sCn, int16_t)
#undef PRIM_RESIZE_CUBIC_INTERIOR

// Lanczos interior: as cubic with six weights and six row buffers.
#define PRIM_RESIZE_LANCZOS_INTERIOR(Name, T)                                                      \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height, \
              const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,        \
              const float* colWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,     \
              float* rowBuffer3, float* rowBuffer4, float* rowBuffer5, int32_t pixelStride,         \
              int32_t channels);
PRIM_RESIZE_LANCZOS_INTERIOR(ResizeLanczosInterior8uC1, uint8_t)
PRIM_RESIZE_LANCZOS_INTERIOR(ResizeLanczosInterior8uCn, uint8_t)
PRIM_RESIZE_LANCZOS_INTERIOR(ResizeLanczosInterior16uC1, uint16_t)
PRIM_RESIZE_LANCZOS_INTERIOR(ResizeLanczosInterior16uCn, uint16_t)
PRIM_RESIZE_LANCZOS_INTERIOR(ResizeLanczosInterior32fC1, float)
PRIM_RESIZE_LANCZOS_INTERIOR(ResizeLanczosInterior32fCn, float)
PRIM_RESIZE_LANCZOS_INTERIOR(ResizeLanczosInterior16sC1, int16_t)
PRIM_RESIZE_LANCZOS_INTERIOR(ResizeLanczosInterior16sCn, int16_t)
#undef PRIM_RESIZE_LANCZOS_INTERIOR

// Border kernels: they write exactly the border bands of the rectangle (dst is
// its origin; tables indexed from its row and column 0, unshifted): the first
// `top` and last `bottom` rows over the whole width and, in the rows between,
// the first `left` and last `right` columns, where top .. right are the band
// counts of the family's reach (linear: the Out counts; cubic: Band1; Lanczos:
// Band2). Every tap is clamped into the source image, whose whole size srcSize
// gives. Called once per resize, even when every count is 0.
#define PRIM_RESIZE_LINEAR_BORDER(Name, T, F)                                                      \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize,           \
              int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,  \
              const F* rowFractions, const F* colFractions, int32_t topOut, int32_t bottomOut,      \
              int32_t leftOut, int32_t rightOut, int32_t pixelStride, int32_t channels);
PRIM_RESIZE_LINEAR_BORDER(ResizeLinearBorder8uC1, uint8_t, int16_t)
PRIM_RESIZE_LINEAR_BORDER(ResizeLinearBorder8uCn, uint8_t, int16_t)
PRIM_RESIZE_LINEAR_BORDER(ResizeLinearBorder16uC1, uint16_t, int16_t)
PRIM_RESIZE_LINEAR_BORDER(ResizeLinearBorder16uCn, uint16_t, int16_t)
PRIM_RESIZE_LINEAR_BORDER(ResizeLinearBorder32fC1, float, float)
PRIM_RESIZE_LINEAR_BORDER(ResizeLinearBorder32fCn, float, float)
PRIM_RESIZE_LINEAR_BORDER(ResizeLinearBorder16sC1, int16_t, int16_t)
PRIM_RESIZE_LINEAR_BORDER(ResizeLinearBorder16sCn, int16_t, int16_t)
#undef PRIM_RESIZE_LINEAR_BORDER

// Cubic border: row weights before column weights (4 floats each per row and
// column of the rectangle).
#define PRIM_RESIZE_CUBIC_BORDER(Name, T)                                                          \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize,           \
              int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,  \
              const float* rowWeights, const float* colWeights, int32_t topOut, int32_t bottomOut,  \
              int32_t leftOut, int32_t rightOut, int32_t topBand1, int32_t bottomBand1,             \
              int32_t leftBand1, int32_t rightBand1, int32_t pixelStride, int32_t channels);
PRIM_RESIZE_CUBIC_BORDER(ResizeCubicBorder8uC1, uint8_t)
PRIM_RESIZE_CUBIC_BORDER(ResizeCubicBorder8uCn, uint8_t)
PRIM_RESIZE_CUBIC_BORDER(ResizeCubicBorder16uC1, uint16_t)
PRIM_RESIZE_CUBIC_BORDER(ResizeCubicBorder16uCn, uint16_t)
PRIM_RESIZE_CUBIC_BORDER(ResizeCubicBorder32fC1, float)
PRIM_RESIZE_CUBIC_BORDER(ResizeCubicBorder32fCn, float)
PRIM_RESIZE_CUBIC_BORDER(ResizeCubicBorder16sC1, int16_t)
PRIM_RESIZE_CUBIC_BORDER(ResizeCubicBorder16sCn, int16_t)
#undef PRIM_RESIZE_CUBIC_BORDER

// Lanczos border: column weights before row weights (6 floats each).
#define PRIM_RESIZE_LANCZOS_BORDER(Name, T)                                                        \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize,           \
              int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,  \
              const float* colWeights, const float* rowWeights, int32_t topOut, int32_t bottomOut,  \
              int32_t leftOut, int32_t rightOut, int32_t topBand1, int32_t bottomBand1,             \
              int32_t leftBand1, int32_t rightBand1, int32_t topBand2, int32_t bottomBand2,         \
              int32_t leftBand2, int32_t rightBand2, int32_t pixelStride, int32_t channels);
PRIM_RESIZE_LANCZOS_BORDER(ResizeLanczosBorder8uC1, uint8_t)
PRIM_RESIZE_LANCZOS_BORDER(ResizeLanczosBorder8uCn, uint8_t)
PRIM_RESIZE_LANCZOS_BORDER(ResizeLanczosBorder16uC1, uint16_t)
PRIM_RESIZE_LANCZOS_BORDER(ResizeLanczosBorder16uCn, uint16_t)
PRIM_RESIZE_LANCZOS_BORDER(ResizeLanczosBorder32fC1, float)
PRIM_RESIZE_LANCZOS_BORDER(ResizeLanczosBorder32fCn, float)
PRIM_RESIZE_LANCZOS_BORDER(ResizeLanczosBorder16sC1, int16_t)
PRIM_RESIZE_LANCZOS_BORDER(ResizeLanczosBorder16sCn, int16_t)
#undef PRIM_RESIZE_LANCZOS_BORDER

// Edge passes, one per entry: dst is the rectangle's origin, step in bytes,
// the rectangle's size in pixels, then the plan's mapped edges.
#define PRIM_RESIZE_EDGE_PASS(Name, T)                                                             \
    void Name(T* dst, int32_t dstStep, int32_t width, int32_t height, double mappedLeft,           \
              double mappedRight, double mappedTop, double mappedBottom);
PRIM_RESIZE_EDGE_PASS(ResizeEdgeBlend8uC1, uint8_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeBlend8uC3, uint8_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeBlend8uC4, uint8_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeBlend16uC1, uint16_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeBlend16uC3, uint16_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeBlend16uC4, uint16_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeBlend32fC1, float)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeBlend32fC3, float)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeBlend32fC4, float)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeFade8uC1, uint8_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeFade8uC3, uint8_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeFade8uC4, uint8_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeFade16uC1, uint16_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeFade16uC3, uint16_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeFade16uC4, uint16_t)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeFade32fC1, float)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeFade32fC3, float)
PRIM_RESIZE_EDGE_PASS(ResizeEdgeFade32fC4, float)
#undef PRIM_RESIZE_EDGE_PASS

// ---------------------------------------------------------------------------
// Kernel tables. A table entry is the kernel with its pointer arguments seen
// as void pointers (PRIM_RESIZE_SLOT makes one from a kernel and checks that
// its argument list is the family's); an entry of nullptr is a kernel not built.

template <typename P>
struct ResizeErasedParam
{
    using type = P;
};
template <typename X>
struct ResizeErasedParam<X*>
{
    using type = void*;
};
template <typename X>
struct ResizeErasedParam<const X*>
{
    using type = const void*;
};

template <typename F>
struct ResizeErasedKernel;
template <typename... A>
struct ResizeErasedKernel<void(A...)>
{
    using type = void (*)(typename ResizeErasedParam<A>::type...);
};

template <auto Kernel>
struct ResizeKernelSlot;
template <typename... A, void (*Kernel)(A...)>
struct ResizeKernelSlot<Kernel>
{
    static void Call(typename ResizeErasedParam<A>::type... args) { Kernel(static_cast<A>(args)...); }
};
#define PRIM_RESIZE_SLOT(kernel) (&ResizeKernelSlot<&kernel>::Call)

using NearestKernel = ResizeErasedKernel<decltype(ResizeNearest8uC1)>::type;
using LinearInteriorKernel = ResizeErasedKernel<decltype(ResizeLinearInterior8uC1)>::type;
using CubicInteriorKernel = ResizeErasedKernel<decltype(ResizeCubicInterior8uC1)>::type;
using LanczosInteriorKernel = ResizeErasedKernel<decltype(ResizeLanczosInterior8uC1)>::type;
using LinearBorderKernel = ResizeErasedKernel<decltype(ResizeLinearBorder8uC1)>::type;
using CubicBorderKernel = ResizeErasedKernel<decltype(ResizeCubicBorder8uC1)>::type;
using LanczosBorderKernel = ResizeErasedKernel<decltype(ResizeLanczosBorder8uC1)>::type;
using EdgePassKernel = ResizeErasedKernel<decltype(ResizeEdgeBlend8uC1)>::type;

// Index: typeCode for three channels, 4 + typeCode for one (and for each plane),
// 8 + typeCode for four.
extern const NearestKernel NearestKernelTable[12];
// Interior and border tables, index: typeCode for more than one channel,
// 4 + typeCode for one channel (and for each plane).
extern const LinearInteriorKernel LinearInteriorTable[8];
extern const CubicInteriorKernel CubicInteriorTable[8];
extern const LanczosInteriorKernel LanczosInteriorTable[8];
extern const LinearBorderKernel LinearBorderTable[8];
extern const CubicBorderKernel CubicBorderTable[8];
extern const LanczosBorderKernel LanczosBorderTable[8];
// Edge passes, index: 3 x typeCode + 0 (C1), 1 (C3), 2 (C4); typeCode 0 to 2.
extern const EdgePassKernel EdgeBlendTable[9];
extern const EdgePassKernel EdgeFadeTable[9];

// Super-sampling. The driver hands an InterpSuperSample call to the dispatch
// in its first step: origin is the rectangle's first pixel (planar: array of
// plane pointers to the rectangle), src the whole source (planar: array of
// plane pointers), steps in bytes, buffer not yet rounded. The dispatch picks
// and calls the reduction kernel and returns its status (0, or an error with
// nothing written). The work-bytes function tells the set-up how many bytes
// from `buffer` (its rounding included) the dispatch will use for a plan, so
// that a call whose work would not fit in the size ResizeBufferSize reports is
// refused before anything runs.
using SuperSampleDispatch = PrimitiveStatus (*)(const void* src, ImageSize srcSize, int32_t srcStep,
                                               void* origin, int32_t dstStep, int32_t dstX,
                                               int32_t dstY, int32_t dstWidth, int32_t dstHeight,
                                               double invXFactor, double invYFactor, double xOffset,
                                               double yOffset, double areaFactor, uint8_t* buffer,
                                               int32_t pixelStride, int32_t channels,
                                               int32_t typeCode, int32_t planar);
using SuperSampleWorkBytes = int64_t (*)(const ResizePlan& plan, ImageSize srcSize,
                                         int32_t pixelStride, const uint8_t* buffer);
extern const SuperSampleDispatch SuperSampleDispatchSlot;
extern const SuperSampleWorkBytes SuperSampleWorkBytesSlot;

} // namespace PRIM_VARIANT
} // namespace prim
