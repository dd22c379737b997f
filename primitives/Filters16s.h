// Building blocks of the median and Sobel filters on signed 16-bit planes
// (entries MedianFilter16sC1 and SobelVertical16sC1).
#pragma once

#include "primitives/Variant.h"

#include <cstdint>

namespace prim::PRIM_VARIANT {

// The Sobel worker: dst = clamp(R(row below) - R(row above)) with R the
// 1 2 1 smoothing across; pixels pixelStride elements apart, width x
// pixelStride values per row. Reads the one-pixel ring around the region.
// Its work vector of 3 x width x pixelStride 32-bit values is sized in 64
// bits: beyond the allocator's limit, or when allocation fails,
// StatusMemoryError with nothing read or written.
PrimitiveStatus SobelVertical16s(const int16_t* src, int32_t srcStep, int16_t* dst, int32_t dstStep,
                                 ImageSize size, int32_t pixelStride);
// dstRow[i] = srcRow[i] + 2 srcRow[i + pixelStride] + srcRow[i + 2 pixelStride].
void SobelSmoothRow16s(const int16_t* srcRow, int32_t* dstRow, int32_t n, int32_t pixelStride);
// dst[i] = a[i] - b[i] clamped to the int16 range.
void SubtractRowsSat16s(const int32_t* a, const int32_t* b, int16_t* dst, int32_t n);

// Sorts values[offset .. offset + 2] ascending in place.
void Sort3(int32_t* values, int32_t offset);
// The median of nine values whose triples 0-2, 3-5 and 6-8 are each sorted.
int32_t MedianOf9(const int32_t* values);

} // namespace prim::PRIM_VARIANT
