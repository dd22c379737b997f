// Building blocks of the six-tap Lanczos kernels: the horizontal passes that
// filter one source row into a float row buffer, and the vertical blends that
// combine the six buffers of a row window into one destination row. The
// Lanczos interior kernels use both; the row-cached kernels reuse the blends.
//
// Passes: row is the start of one source row; colOffsets and colWeights (six
// floats per column, tap floor - 2 first) as in ResizeKernels.h; out receives
// width values (C1), 3 x width (C3, taps pixelStride apart) or 4 x width (C4,
// taps 4 apart). The one-channel pass adds the last tap first, the
// interleaved passes tap 0 first.
//
// Blends: s = b0 w0 + b1 w1 + ... + b5 w5 in float, added from slot 0 on
// (16s: slot 0 added last), stored by the rules of ResizeStore.h. The packed
// form writes count consecutive elements; the C4KeepAlpha form writes the
// three buffered values of each of `count` pixels into pixels of four
// elements and leaves the fourth as it is (16s adds slot 0 first in the first
// channel of each pixel, last in the other two).
// Widths and counts below 1 write nothing.
#pragma once

#include "primitives/Variant.h"

#include <cstdint>

namespace prim::PRIM_VARIANT {

#define PRIM_LANCZOS_ROW_PASSES(Type, T)                                                           \
    void LanczosRowPass##Type##C1(const T* row, const int32_t* colOffsets, const float* colWeights, \
                                  float* out, int32_t width);                                      \
    void LanczosRowPass##Type##C3(const T* row, int32_t pixelStride, const int32_t* colOffsets,     \
                                  const float* colWeights, float* out, int32_t width);             \
    void LanczosRowPass##Type##C4(const T* row, const int32_t* colOffsets, const float* colWeights, \
                                  float* out, int32_t width);                                      \
    void LanczosRowBlend##Type(T* dst, int32_t count, const float* weights, const float* b0,        \
                               const float* b1, const float* b2, const float* b3, const float* b4,  \
                               const float* b5);                                                   \
    void LanczosRowBlend##Type##C4KeepAlpha(T* dst, int32_t count, const float* weights,            \
                                            const float* b0, const float* b1, const float* b2,      \
                                            const float* b3, const float* b4, const float* b5);
PRIM_LANCZOS_ROW_PASSES(8u, uint8_t)
PRIM_LANCZOS_ROW_PASSES(16u, uint16_t)
PRIM_LANCZOS_ROW_PASSES(32f, float)
PRIM_LANCZOS_ROW_PASSES(16s, int16_t)
#undef PRIM_LANCZOS_ROW_PASSES

} // namespace prim::PRIM_VARIANT
