// The row-cached kernel set: a second table of resize kernels beside the
// driver's, which nothing in the library selects. Two families, each a
// horizontal pass into float rows, a row window and a vertical blend:
// - ResizeLagrangeInterior: the 4-point Lagrange cubic evaluated from one
//   fraction per row and column (Newton's forward differences); every tap
//   must be readable.
// - ResizeLanczosClamped: six Lanczos weights per row and column, with the
//   source edges clamped: rows beyond the readable ones are replaced by the
//   nearest readable row (copied or filtered again), columns by merging the
//   weights of clamped taps onto the edge pixel (LanczosRowPassClamped).
//   src addresses the first destination row's source row (rowOffsets[0] is
//   0); topMargin 0, 1 or more rows and leftMargin 0, 1 or more columns
//   before it are readable, srcHeight rows and srcWidth columns from it.
// Steps and offsets count elements; C1 members ignore the last two
// arguments. Kernels check nothing: callers keep to the domain above.
#pragma once

#include "primitives/ResizeKernels.h"

#include <cstdint>

namespace prim::PRIM_VARIANT {

#define PRIM_LAGRANGE_INTERIOR(Name, T)                                                            \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height, \
              const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowFractions,       \
              const float* colFractions, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,   \
              float* rowBuffer3, int32_t pixelStride, int32_t channels);
PRIM_LAGRANGE_INTERIOR(ResizeLagrangeInterior8uC1, uint8_t)
PRIM_LAGRANGE_INTERIOR(ResizeLagrangeInterior8uCn, uint8_t)
PRIM_LAGRANGE_INTERIOR(ResizeLagrangeInterior16uC1, uint16_t)
PRIM_LAGRANGE_INTERIOR(ResizeLagrangeInterior16uCn, uint16_t)
PRIM_LAGRANGE_INTERIOR(ResizeLagrangeInterior32fC1, float)
PRIM_LAGRANGE_INTERIOR(ResizeLagrangeInterior32fCn, float)
#undef PRIM_LAGRANGE_INTERIOR

#define PRIM_LANCZOS_CLAMPED(Name, T)                                                              \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height, \
              const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,         \
              const float* colWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,     \
              float* rowBuffer3, float* rowBuffer4, float* rowBuffer5, int32_t leftMargin,          \
              int32_t topMargin, int32_t srcWidth, int32_t srcHeight, int32_t singleStep,           \
              int32_t pixelStride, int32_t channels);
PRIM_LANCZOS_CLAMPED(ResizeLanczosClamped8uC1, uint8_t)
PRIM_LANCZOS_CLAMPED(ResizeLanczosClamped8uCn, uint8_t)
PRIM_LANCZOS_CLAMPED(ResizeLanczosClamped16uC1, uint16_t)
PRIM_LANCZOS_CLAMPED(ResizeLanczosClamped16uCn, uint16_t)
PRIM_LANCZOS_CLAMPED(ResizeLanczosClamped32fC1, float)
PRIM_LANCZOS_CLAMPED(ResizeLanczosClamped32fCn, float)
#undef PRIM_LANCZOS_CLAMPED

// Lagrange building blocks. Passes: count outputs (1, 3 or 4 floats each)
// from srcRow (column 0), taps P elements apart (P: 1, pixelStride, 4).
// Blends: count values (packed) or pixels (C4KeepAlpha) from the four window
// slots at the row's fraction t.
#define PRIM_LAGRANGE_BLOCKS(Type, T)                                                              \
    void LagrangeRowPass##Type##C1(const T* srcRow, int32_t count, const int32_t* colOffsets,       \
                                   const float* colFractions, float* out);                         \
    void LagrangeRowPass##Type##C3(const T* srcRow, int32_t count, int32_t pixelStride,             \
                                   const int32_t* colOffsets, const float* colFractions, float* out); \
    void LagrangeRowPass##Type##C4(const T* srcRow, int32_t count, const int32_t* colOffsets,       \
                                   const float* colFractions, float* out);                         \
    void LagrangeRowBlend##Type(T* dst, int32_t count, const float* b0, const float* b1,            \
                                const float* b2, const float* b3, float t);                         \
    void LagrangeRowBlend##Type##C4KeepAlpha(T* dst, int32_t count, const float* b0,                \
                                             const float* b1, const float* b2, const float* b3,     \
                                             float t);                                              \
    void LanczosRowPassClamped##Type##C1(const T* srcRow, const int32_t* colOffsets,                \
                                         const float* colWeights, float* rowBuffer, int32_t width,  \
                                         int32_t leftMargin, int32_t srcWidth);                     \
    void LanczosRowPassClamped##Type##C3(const T* srcRow, int32_t pixelStride,                      \
                                         const int32_t* colOffsets, const float* colWeights,        \
                                         float* rowBuffer, int32_t width, int32_t leftMargin,       \
                                         int32_t srcWidth);                                         \
    void LanczosRowPassClamped##Type##C4(const T* srcRow, const int32_t* colOffsets,                \
                                         const float* colWeights, float* rowBuffer, int32_t width,  \
                                         int32_t leftMargin, int32_t srcWidth);
PRIM_LAGRANGE_BLOCKS(8u, uint8_t)
PRIM_LAGRANGE_BLOCKS(16u, uint16_t)
PRIM_LAGRANGE_BLOCKS(32f, float)
#undef PRIM_LAGRANGE_BLOCKS

// The table: index 6 x (1 Lanczos, 0 Lagrange) + 3 x (1 for C1, 0 for Cn) +
// type code (0 8u, 1 16u, 2 32f). Entries are the kernels with their pointer
// arguments seen as void pointers (as in ResizeKernels.h); cast an entry to
// its family's type.
using RowCachedKernel = void (*)();
using LagrangeInteriorKernel = ResizeErasedKernel<decltype(ResizeLagrangeInterior8uC1)>::type;
using LanczosClampedKernel = ResizeErasedKernel<decltype(ResizeLanczosClamped8uC1)>::type;
extern const RowCachedKernel RowCachedKernelTable[12];

} // namespace prim::PRIM_VARIANT
