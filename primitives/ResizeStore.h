// How the separable resize kernels (cubic, Lanczos) store a single-precision
// result: 8u and 16u widen it to double, add 0.5000001, truncate toward zero
// and clamp to the type's range, so halves go up and a value within about
// 1e-7 below a half goes up too; 16s rounds halves away from zero with the
// same bias; 32f is stored as computed, neither rounded nor clamped.
// Included by variant sources only.
#pragma once

#include "primitives/Variant.h"

#include <cstdint>

namespace prim::PRIM_VARIANT {

// Comparisons are written so that a NaN, which integer sources never give,
// still converts without undefined behaviour.
inline void StoreResized(uint8_t* d, float s)
{
    const double v = double(s) + 0.5000001;
    *d = !(v > 0.0) ? 0 : v >= 255.0 ? 255 : static_cast<uint8_t>(static_cast<int32_t>(v));
}

inline void StoreResized(uint16_t* d, float s)
{
    const double v = double(s) + 0.5000001;
    *d = !(v > 0.0) ? 0 : v >= 65535.0 ? 65535 : static_cast<uint16_t>(static_cast<int32_t>(v));
}

inline void StoreResized(int16_t* d, float s)
{
    const double v = s > 0.0f ? double(s) + 0.5000001 : (double(s) - 1e-7) - 0.5;
    *d = !(v > -32768.0) ? -32768 : v >= 32767.0 ? 32767 : static_cast<int16_t>(static_cast<int32_t>(v));
}

inline void StoreResized(float* d, float s)
{
    *d = s;
}

// The 8u and 16u rounding on four lanes in single precision, with the same
// results as the double rule before clamping to the unsigned range: for
// s >= 0, trunc(s) plus one when the fraction s - trunc(s) (exact) reaches
// 0x1.fffffap-2, the smallest float f with f + 0.5000001 >= 1 in double; a
// fraction of a value of at least 1 is a multiple of 2^-23 and never lies
// between 0.5 - 2^-23 and 0.5, where only the smaller values need the bias.
// Negative values give results of at most 0, which the packs clamp to 0.
// Valid for |s| < 2^31 (integer sources stay far below).
inline __m128i RoundResizedUnsigned4(__m128 s)
{
    const __m128i t = _mm_cvttps_epi32(s);
    const __m128 fraction = _mm_sub_ps(s, _mm_cvtepi32_ps(t));
    const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0x1.fffffap-2f)));
    return _mm_sub_epi32(t, up);
}

} // namespace prim::PRIM_VARIANT
