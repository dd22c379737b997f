// Row walking, element access and small vector helpers shared by the
// operation families (copies, depth conversion, colour to grey, pixel
// arithmetic, the resize kernels). Included by variant sources only;
// everything lives in the variant's namespace.
//
// The vectorised variants (SSE3 and up) take the hand-written vector paths;
// the baseline keeps the plain loops, which define every result. A vector path
// runs only on rows whose source and destination bytes do not overlap, so a
// row written over itself (or over a neighbour) gives the plain loop's bytes.
#pragma once

#include "primitives/Variant.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE3__)
#define PRIM_VECTOR_PATHS 1
#endif

namespace prim::PRIM_VARIANT {

template <typename T>
inline const T* RowAt(const T* p, int32_t step, ptrdiff_t y)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(p) + ptrdiff_t(y) * step);
}

template <typename T>
inline T* RowAt(T* p, int32_t step, ptrdiff_t y)
{
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(p) + ptrdiff_t(y) * step);
}

// Float pixels moved as 32-bit words keep every bit pattern.
typedef uint32_t __attribute__((may_alias)) Word32;

// Four bytes from any address, whatever its alignment.
inline uint32_t Load32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline bool RangesOverlap(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
    const uintptr_t pa = reinterpret_cast<uintptr_t>(a);
    const uintptr_t pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}

// Calls rowFn(srcRow, dstRow, pixels) for every row of a region `width`
// pixels wide, a pixel being SrcPixel elements in the source and DstPixel in
// the destination, rows in ascending order. Rows without gaps between them
// (each step equal to its row's bytes) form one long row.
template <int SrcPixel, int DstPixel, typename S, typename D, class F>
inline void ForEachPixelRow(const S* src, int32_t srcStep, D* dst, int32_t dstStep, ptrdiff_t width,
                            int32_t height, F&& rowFn)
{
    ptrdiff_t n = width;
    int32_t rows = height;
    if (ptrdiff_t(srcStep) == n * SrcPixel * ptrdiff_t(sizeof(S)) &&
        ptrdiff_t(dstStep) == n * DstPixel * ptrdiff_t(sizeof(D))) {
        n *= rows;
        rows = 1;
    }
    for (int32_t y = 0; y < rows; ++y)
        rowFn(RowAt(src, srcStep, y), RowAt(dst, dstStep, y), n);
}

// The same for rows of `elementsPerRow` single elements: rowFn(srcRow,
// dstRow, elements).
template <typename S, typename D, class F>
inline void ForEachRow(const S* src, int32_t srcStep, D* dst, int32_t dstStep, ptrdiff_t elementsPerRow,
                       int32_t height, F&& rowFn)
{
    ForEachPixelRow<1, 1>(src, srcStep, dst, dstStep, elementsPerRow, height, rowFn);
}

// The processor's float-to-integer conversion with truncation: defined for
// every input (NaN and values outside the 32-bit range give INT32_MIN), and the
// same instruction the vector paths use.
inline int32_t TruncToInt32(float t)
{
    return _mm_cvtt_ss2si(_mm_set_ss(t));
}

// Rounds t, which already holds the + 0.5 of a rounding to nearest, so that
// halves go to the even neighbour: n = trunc(t), minus one when n is odd and
// t was exactly n.
inline int32_t HalfEvenStep(float t)
{
    const int32_t n = TruncToInt32(t);
    return ((n & 1) != 0 && float(n) == t) ? n - 1 : n;
}

// Packs eight 32-bit lanes into 16-bit lanes, clamped to 0 .. 65535 (SSE2 and up).
inline __m128i PackU32ToU16(__m128i lo, __m128i hi)
{
#if defined(__SSE4_1__)
    return _mm_packus_epi32(lo, hi);
#else
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias));
    return _mm_xor_si128(packed, _mm_set1_epi16(int16_t(0x8000)));
#endif
}

#if defined(PRIM_VECTOR_PATHS)
inline __m128i HalfEvenStep4(__m128 t)
{
    const __m128i n = _mm_cvttps_epi32(t);
    const __m128i odd = _mm_and_si128(n, _mm_set1_epi32(1));
    const __m128i exact = _mm_castps_si128(_mm_cmpeq_ps(t, _mm_cvtepi32_ps(n)));
    return _mm_sub_epi32(n, _mm_and_si128(odd, exact));
}


// Packs eight 32-bit lanes into 16-bit lanes keeping the low 16 bits of each.
inline __m128i PackLow16(__m128i lo, __m128i hi)
{
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    return _mm_packs_epi32(lo, hi);
}

// Four pixels of three floats (a0 b0 c0 a1 | b1 c1 a2 b2 | c2 a3 b3 c3) split
// into one vector per channel.
inline void SplitChannels3(__m128 p0, __m128 p1, __m128 p2, __m128* a, __m128* b, __m128* c)
{
    const __m128 a23 = _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(1, 1, 2, 2));
    *a = _mm_shuffle_ps(p0, a23, _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 b01 = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(0, 0, 1, 1));
    const __m128 b23 = _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(2, 2, 3, 3));
    *b = _mm_shuffle_ps(b01, b23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 c01 = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(1, 1, 2, 2));
    *c = _mm_shuffle_ps(c01, p2, _MM_SHUFFLE(3, 0, 2, 0));
}

// Four pixels of four floats split into the first three channels.
inline void SplitChannels4(__m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128* a, __m128* b, __m128* c)
{
    const __m128 lo01 = _mm_unpacklo_ps(p0, p1); // a0 a1 b0 b1
    const __m128 lo23 = _mm_unpacklo_ps(p2, p3); // a2 a3 b2 b3
    const __m128 hi01 = _mm_unpackhi_ps(p0, p1); // c0 c1 d0 d1
    const __m128 hi23 = _mm_unpackhi_ps(p2, p3); // c2 c3 d2 d3
    *a = _mm_movelh_ps(lo01, lo23);
    *b = _mm_movehl_ps(lo23, lo01);
    *c = _mm_movelh_ps(hi01, hi23);
}

inline __m128i LoadU(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void StoreU(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
#endif

} // namespace prim::PRIM_VARIANT
