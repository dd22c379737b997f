// Paths of the small linear-system solver (entries MatrixFactorise32f and
// MatrixSolve32f). Strides are in bytes. Sizes 3 to 6 hold the matrix in
// local storage, accept any pivot of at least 2^-125 and solve with
// reciprocals computed once per call; other sizes work in the destination,
// refuse pivots of at most 2^-23 and divide. The contiguous paths (element
// strides of 4 bytes) and the strided ones compute the same values.
#pragma once

#include "primitives/Variant.h"

#include <cstdint>

namespace prim::PRIM_VARIANT {

PrimitiveStatus MatrixFactoriseContiguous32f(const float* src, int32_t srcRowStride, int32_t* permutation,
                                             float* dst, int32_t dstRowStride, int32_t n);
PrimitiveStatus MatrixFactoriseStrided32f(const float* src, int32_t srcRowStride, int32_t srcElementStride,
                                          int32_t* permutation, float* dst, int32_t dstRowStride,
                                          int32_t dstElementStride, int32_t n);
PrimitiveStatus MatrixFactoriseContiguousAnySize32f(const float* src, int32_t srcRowStride, int32_t* permutation,
                                                    float* dst, int32_t dstRowStride, int32_t n);
PrimitiveStatus MatrixFactoriseStridedAnySize32f(const float* src, int32_t srcRowStride, int32_t srcElementStride,
                                                 int32_t* permutation, float* dst, int32_t dstRowStride,
                                                 int32_t dstElementStride, int32_t n);
void MatrixSolveContiguous32f(const float* lu, int32_t luRowStride, const int32_t* permutation, const float* b,
                              int32_t bVectorStride, float* x, int32_t xVectorStride, int32_t n, int32_t count);
void MatrixSolveStrided32f(const float* lu, int32_t luRowStride, int32_t luElementStride,
                           const int32_t* permutation, const float* b, int32_t bVectorStride,
                           int32_t bElementStride, float* x, int32_t xVectorStride, int32_t xElementStride,
                           int32_t n, int32_t count);

} // namespace prim::PRIM_VARIANT
