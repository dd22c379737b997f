// Vertical Sobel derivative of signed 16-bit planes: each source row is
// smoothed across (1 2 1) once into a 32-bit row, three such rows rotate, and
// each destination row is the row below minus the row above, saturated.
#include "primitives/Filters16s.h"

#include <cstddef>
#include <cstdint>

namespace prim::PRIM_VARIANT {
namespace {

// Computes the vertical gradient with one smoothing pass per source row, so neighbouring output
// rows share work. SobelVertical16sC1Impl checks the arguments; SobelVertical16s then allocates
// the work rows, primes two of them and alternates SobelSmoothRow16s and SubtractRowsSat16s for
// each output row. The source needs one readable pixel left and right of the region and one
// readable row above and below it, since no border is built here.
inline __m128i WidenLo(__m128i v)
{
    // Pairing v with itself puts each sample in the upper half of a 32-bit lane, so the arithmetic
    // shift brings it down sign-extended.
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}
inline __m128i WidenHi(__m128i v)
{
    return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}

} // namespace

// n counts samples, not pixels. The weight 2 falls on srcRow[i + p], so callers pass a pointer one
// pixel left of the output. Sums span -131072 .. 131068, too wide for 16 bits.
void SobelSmoothRow16s(const int16_t* srcRow, int32_t* dstRow, int32_t n, int32_t pixelStride)
{
    const ptrdiff_t p = pixelStride;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcRow + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcRow + i + p));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcRow + i + 2 * p));
        const __m128i lo = _mm_add_epi32(_mm_add_epi32(WidenLo(a), _mm_slli_epi32(WidenLo(b), 1)), WidenLo(c));
        const __m128i hi = _mm_add_epi32(_mm_add_epi32(WidenHi(a), _mm_slli_epi32(WidenHi(b), 1)), WidenHi(c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + i + 4), hi);
    }
    for (; i < n; ++i)
        dstRow[i] = int32_t(srcRow[i]) + 2 * int32_t(srcRow[i + p]) + int32_t(srcRow[i + 2 * p]);
}

void SubtractRowsSat16s(const int32_t* a, const int32_t* b, int16_t* dst, int32_t n)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i lo = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m128i hi = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 4)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(lo, hi));
    }
    for (; i < n; ++i) {
        // Clamps as _mm_packs_epi32 does, so the tail matches the vector part: 40000 becomes
        // 72768, is cut to 65535 and stored as 32767.
        int32_t v = a[i] - b[i] + 32768;
        v = v < 0 ? 0 : v > 65535 ? 65535 : v;
        dst[i] = int16_t(v - 32768);
    }
}

PrimitiveStatus SobelVertical16s(const int16_t* src, int32_t srcStep, int16_t* dst, int32_t dstStep,
                                 ImageSize size, int32_t pixelStride)
{
    const int64_t n = int64_t(size.width) * pixelStride;
    // The product is formed in 64 bits so that this test sees its true value before it is
    // narrowed.
    if (n < 1 || 3 * n > INT32_MAX)
        return StatusMemoryError;
    int32_t* work = VectorAlloc32s(int32_t(3 * n));
    if (!work)
        return StatusMemoryError;
    const ptrdiff_t S = srcStep >> 1, D = dstStep >> 1;
    int32_t* above = work;
    int32_t* here = work + n;
    int32_t* below = work + 2 * n;
    // Rows -1 and 0 must be ready first, because the loop smooths only row y + 1.
    SobelSmoothRow16s(src - S - pixelStride, above, int32_t(n), pixelStride);
    SobelSmoothRow16s(src - pixelStride, here, int32_t(n), pixelStride);
    for (int32_t y = 0; y < size.height; ++y) {
        SobelSmoothRow16s(src + (y + 1) * S - pixelStride, below, int32_t(n), pixelStride);
        SubtractRowsSat16s(below, above, dst + y * D, int32_t(n));
        // The oldest row becomes the next buffer to fill; the other two move up without copying.
        int32_t* freed = above;
        above = here;
        here = below;
        below = freed;
    }
    VectorFree(work);
    return StatusNoError;
}

PrimitiveStatus SobelVertical16sC1Impl(const int16_t* src, int32_t srcStep, int16_t* dst, int32_t dstStep,
                                       ImageSize size)
{
    if (!src || !dst)
        return StatusNullPointerError;
    if (size.width < 1 || size.height < 1)
        return StatusSizeError;
    if (srcStep < 1 || dstStep < 1)
        return StatusStepError;
    return SobelVertical16s(src, srcStep, dst, dstStep, size, 1);
}

} // namespace prim::PRIM_VARIANT
