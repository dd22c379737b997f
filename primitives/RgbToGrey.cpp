// Colour to grey: a weighted sum of channels 0, 1 and 2 of a three- or
// four-channel pixel (the fourth is never read) into a one-channel image of
// the same element type. 8-bit images use the weights in 12-bit fixed point;
// 16-bit and float images sum in single precision in a fixed order, which the
// vector paths keep per pixel.
#include "primitives/PixelRows.h"

namespace prim::PRIM_VARIANT {
namespace {

// The floats nearest to 0.299, 0.587 and 0.114; they add up to exactly 1.
const float defaultWeights[3] = {0.299f, 0.587f, 0.114f};
// The same in 12-bit fixed point; they add up to 4096.
const uint32_t defaultFixedWeights[3] = {1225, 2404, 467};

#if defined(__SSSE3__)
// Sixteen pixels of 8-bit grey from 48 (three channels) or 64 (four channels)
// bytes, with weights that add up to at most 4096, so that every result fits
// 8 bits.
template <int Stride>
inline void Grey16Pixels8u(const uint8_t* s, uint8_t* d, __m128i pairMask, __m128i thirdMask, __m128i w01,
                           __m128i w2Round)
{
    __m128i g[4];
    // A three-channel group is 12 bytes long and starts at byte 0, 12, 24 or 36. Cutting the
    // groups out of three loads reads exactly 48 bytes; a load at byte 36 would run 4 bytes past
    // the sixteen pixels.
    if (Stride == 3) {
        const __m128i in0 = LoadU(s), in1 = LoadU(s + 16), in2 = LoadU(s + 32);
        g[0] = in0;
        g[1] = _mm_alignr_epi8(in1, in0, 12);
        g[2] = _mm_alignr_epi8(in2, in1, 8);
        g[3] = _mm_srli_si128(in2, 4);
    } else {
        for (int i = 0; i < 4; ++i)
            g[i] = LoadU(s + 16 * i);
    }
    // thirdMask leaves the upper half of each 32-bit lane zero, and the 1 put there meets the 2048
    // in the upper half of w2Round. One multiply-add then gives channel 2 times its weight plus
    // the rounding half.
    const __m128i oneHigh = _mm_set1_epi32(1 << 16); // multiplies the rounding term
    __m128i r[4];
    for (int i = 0; i < 4; ++i) {
        const __m128i c01 = _mm_madd_epi16(_mm_shuffle_epi8(g[i], pairMask), w01);
        const __m128i c2 = _mm_madd_epi16(_mm_or_si128(_mm_shuffle_epi8(g[i], thirdMask), oneHigh), w2Round);
        // The largest sum is 255 * 4096 + 2048 = 1046528, which the shift brings to 255, so the
        // packs below never saturate.
        r[i] = _mm_srli_epi32(_mm_add_epi32(c01, c2), 12);
    }
    StoreU(d, _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3])));
}

// Works in blocks of sixteen pixels and returns how many it wrote, 0 for a narrower row. The
// caller must finish the row from that index.
template <int Stride>
int32_t GreyRowVector8u(const uint8_t* src, uint8_t* dst, int32_t width, const uint32_t w[3])
{
    // Byte k of pixel p within a group of four pixels sits at p * Stride + k.
    alignas(16) int8_t pair[16], third[16];
    // An index of -1 has its top bit set, which makes the byte shuffle write zero, so the channel
    // bytes are widened on the way. For Stride 4, pixel 2 takes bytes 8 and 9 into pair and byte
    // 10 into third; for Stride 3 the highest index is 11, inside the 12 valid bytes.
    for (int p = 0; p < 4; ++p) {
        pair[4 * p] = int8_t(p * Stride);
        pair[4 * p + 1] = -1;
        pair[4 * p + 2] = int8_t(p * Stride + 1);
        pair[4 * p + 3] = -1;
        third[4 * p] = int8_t(p * Stride + 2);
        third[4 * p + 1] = third[4 * p + 2] = third[4 * p + 3] = -1;
    }
    const __m128i pairMask = _mm_load_si128(reinterpret_cast<const __m128i*>(pair));
    const __m128i thirdMask = _mm_load_si128(reinterpret_cast<const __m128i*>(third));
    // The multiply-add takes signed 16-bit factors, so a weight must stay below 32768. The
    // caller's limit of 4096 on the sum ensures that and keeps w[0] out of the half that holds
    // w[1].
    const __m128i w01 = _mm_set1_epi32(int32_t(w[0] | (w[1] << 16)));
    const __m128i w2Round = _mm_set1_epi32(int32_t(w[2] | (2048u << 16)));
    int32_t x = 0;
    for (; x + 16 <= width; x += 16)
        Grey16Pixels8u<Stride>(src + ptrdiff_t(x) * Stride, dst + x, pairMask, thirdMask, w01, w2Round);
    return x;
}
#endif

#if defined(PRIM_VECTOR_PATHS)
// Four pixels' channels 0 to 2 as floats, from 16-bit or float elements.
inline __m128 Widen(__m128i v16, bool high)
{
    // Interleaving with zero extends without a sign: 65535 stays 65535, where a sign extension
    // would make it -1 before the conversion to float.
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(high ? _mm_unpackhi_epi16(v16, zero) : _mm_unpacklo_epi16(v16, zero));
}

template <int Stride>
inline void LoadChannels16u(const uint16_t* s, __m128* c0, __m128* c1, __m128* c2)
{
    if (Stride == 3) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));     // elements 0-3
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 4)); // 4-7
        const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8)); // 8-11
        SplitChannels3(Widen(a, false), Widen(b, false), Widen(c, false), c0, c1, c2);
    } else {
        const __m128i a = LoadU(s), b = LoadU(s + 8);
        SplitChannels4(Widen(a, false), Widen(a, true), Widen(b, false), Widen(b, true), c0, c1, c2);
    }
}

template <int Stride>
inline void LoadChannels32f(const float* s, __m128* c0, __m128* c1, __m128* c2)
{
    if (Stride == 3)
        SplitChannels3(_mm_loadu_ps(s), _mm_loadu_ps(s + 4), _mm_loadu_ps(s + 8), c0, c1, c2);
    else
        SplitChannels4(_mm_loadu_ps(s), _mm_loadu_ps(s + 4), _mm_loadu_ps(s + 8), _mm_loadu_ps(s + 12), c0,
                       c1, c2);
}

template <int Stride>
int32_t GreyRowVector16u(const uint16_t* src, uint16_t* dst, int32_t width, const float w[3])
{
    const __m128 w0 = _mm_set1_ps(w[0]), w1 = _mm_set1_ps(w[1]), w2 = _mm_set1_ps(w[2]);
    const __m128 half = _mm_set1_ps(0.5f);
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i n[2];
        for (int h = 0; h < 2; ++h) {
            __m128 c0, c1, c2;
            LoadChannels16u<Stride>(src + ptrdiff_t(x + 4 * h) * Stride, &c0, &c1, &c2);
            // The half goes in after the first product, as in Grey16u. Single-precision sums
            // depend on their order, so changing one place alone could make the vector part of a
            // row differ from its scalar end.
            const __m128 t = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, w0), half), _mm_mul_ps(c1, w1)),
                                        _mm_mul_ps(c2, w2));
            // With the half already in the sum, cutting off the fraction rounds a non-negative
            // result to the nearest integer: 99.6 becomes 100.1 and then 100.
            n[h] = _mm_cvttps_epi32(t);
        }
        StoreU(dst + x, PackLow16(n[0], n[1]));
    }
    return x;
}

template <int Stride>
int32_t GreyRowVector32f(const float* src, float* dst, int32_t width, const float w[3])
{
    const __m128 w0 = _mm_set1_ps(w[0]), w1 = _mm_set1_ps(w[1]), w2 = _mm_set1_ps(w[2]);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128 c0, c1, c2;
        LoadChannels32f<Stride>(src + ptrdiff_t(x) * Stride, &c0, &c1, &c2);
        _mm_storeu_ps(dst + x,
                      _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, c0), _mm_mul_ps(w1, c1)), _mm_mul_ps(w2, c2)));
    }
    return x;
}
#endif

// The vector paths load a whole block before they store, so on overlapping rows they could see
// other values than the scalar loop. With dst at src + 3 and three channels, the scalar 8-bit loop
// overwrites channel 0 of pixel 1 before reading it, while a vector step would have read it
// already.
template <typename T>
bool RowsOverlap(const T* src, const T* dst, int32_t width, int32_t pixelStride)
{
    return RangesOverlap(src, size_t(width) * size_t(pixelStride) * sizeof(T), dst, size_t(width) * sizeof(T));
}

// Row kernels: one row of `width` pixels.
void RgbToGreyRow8u(const uint8_t* src, uint8_t* dst, int32_t width, const uint32_t weights[3],
                    int32_t pixelStride)
{
    int32_t x = 0;
#if defined(__SSSE3__)
    // The sum is taken in 64 bits so that large weights cannot wrap to a small total. Above 4096
    // the paths would disagree: with weights 8192, 0, 0 and a channel value of 255 the scalar line
    // gets 510 and keeps its low byte, 254, where the vector packs would saturate to 255.
    if (uint64_t(weights[0]) + weights[1] + weights[2] <= 4096 && !RowsOverlap(src, dst, width, pixelStride)) {
        if (pixelStride == 3)
            x = GreyRowVector8u<3>(src, dst, width, weights);
        else if (pixelStride == 4)
            x = GreyRowVector8u<4>(src, dst, width, weights);
    }
#endif
    for (; x < width; ++x) {
        const uint8_t* p = src + ptrdiff_t(x) * pixelStride;
        // Adding 2048, half of 4096, rounds to nearest. With the default weights the pixel 10, 20,
        // 30 gives 12250 + 48080 + 14010 + 2048 = 76388, and the shift leaves 18.
        dst[x] = uint8_t((p[0] * weights[0] + p[1] * weights[1] + p[2] * weights[2] + 2048u) >> 12);
    }
}

inline uint16_t Grey16u(const uint16_t* p, const float w[3])
{
    return uint16_t(TruncToInt32(((float(p[0]) * w[0] + 0.5f) + float(p[1]) * w[1]) + float(p[2]) * w[2]));
}

void RgbToGreyRow16u(const uint16_t* src, uint16_t* dst, int32_t width, const float weights[3],
                     int32_t pixelStride)
{
    int32_t x = 0;
#if defined(PRIM_VECTOR_PATHS)
    if (!RowsOverlap(src, dst, width, pixelStride)) {
        if (pixelStride == 3)
            x = GreyRowVector16u<3>(src, dst, width, weights);
        else if (pixelStride == 4)
            x = GreyRowVector16u<4>(src, dst, width, weights);
    }
#endif
    // Two pixels per step, then the odd one.
    for (; x + 2 <= width; x += 2) {
        // Both results are computed before either is stored, so when the rows overlap, the store
        // of the first cannot change the source of the second within a step.
        const uint16_t g0 = Grey16u(src + ptrdiff_t(x) * pixelStride, weights);
        const uint16_t g1 = Grey16u(src + ptrdiff_t(x + 1) * pixelStride, weights);
        dst[x] = g0;
        dst[x + 1] = g1;
    }
    if (x < width)
        dst[x] = Grey16u(src + ptrdiff_t(x) * pixelStride, weights);
}

void RgbToGreyRow32f(const float* src, float* dst, int32_t width, const float weights[3], int32_t pixelStride)
{
    int32_t x = 0;
#if defined(PRIM_VECTOR_PATHS)
    if (!RowsOverlap(src, dst, width, pixelStride)) {
        if (pixelStride == 3)
            x = GreyRowVector32f<3>(src, dst, width, weights);
        else if (pixelStride == 4)
            x = GreyRowVector32f<4>(src, dst, width, weights);
    }
#endif
    for (; x < width; ++x) {
        const float* p = src + ptrdiff_t(x) * pixelStride;
        dst[x] = (weights[0] * p[0] + weights[1] * p[1]) + weights[2] * p[2];
    }
}

// Row drivers: steps in elements. Given weights (from 0 to 1) replace the
// defaults; the entries pass none.
void RgbToGreyRows8u(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                     const float* weights, int32_t pixelStride)
{
    uint32_t fixed[3] = {defaultFixedWeights[0], defaultFixedWeights[1], defaultFixedWeights[2]};
    // Given weights are rounded to 1/4096 one by one, so their fixed-point total can pass 4096
    // even when the floats add up to 1; the row kernel then takes the scalar loop.
    if (weights)
        for (int c = 0; c < 3; ++c)
            fixed[c] = uint32_t(int64_t(double(weights[c]) * 4096.0 + 0.5));
    // Row offsets are formed in ptrdiff_t, so on a 64-bit build a tall image with a wide step does
    // not overflow 32 bits, and a negative step walks backwards through memory.
    for (int32_t y = 0; y < size.height; ++y)
        RgbToGreyRow8u(src + ptrdiff_t(y) * srcStep, dst + ptrdiff_t(y) * dstStep, size.width, fixed, pixelStride);
}

void RgbToGreyRows16u(const uint16_t* src, int32_t srcStep, uint16_t* dst, int32_t dstStep, ImageSize size,
                      const float* weights, int32_t pixelStride)
{
    const float* w = weights ? weights : defaultWeights;
    for (int32_t y = 0; y < size.height; ++y)
        RgbToGreyRow16u(src + ptrdiff_t(y) * srcStep, dst + ptrdiff_t(y) * dstStep, size.width, w, pixelStride);
}

void RgbToGreyRows32f(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize size,
                      const float* weights, int32_t pixelStride)
{
    const float* w = weights ? weights : defaultWeights;
    for (int32_t y = 0; y < size.height; ++y)
        RgbToGreyRow32f(src + ptrdiff_t(y) * srcStep, dst + ptrdiff_t(y) * dstStep, size.width, w, pixelStride);
}

template <typename T>
PrimitiveStatus CheckGrey(const T* src, const T* dst, ImageSize size)
{
    // Pointers are tested first, so a null image with an empty size reports the pointer error. An
    // empty size is an error as well, not a call that does nothing.
    if (!src || !dst)
        return StatusNullPointerError;
    if (size.width < 1 || size.height < 1)
        return StatusSizeError;
    return StatusNoError;
}

} // namespace

// The steps are not tested. Byte steps become element steps by an arithmetic
// shift, so a step that is not a whole number of elements loses its remainder.
PrimitiveStatus RgbToGrey8uC3Impl(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                  ImageSize size)
{
    // The condition takes a non-zero status as failure, so this form relies on StatusNoError being
    // zero.
    if (PrimitiveStatus st = CheckGrey(src, dst, size))
        return st;
    RgbToGreyRows8u(src, srcStep, dst, dstStep, size, nullptr, 3);
    return StatusNoError;
}

PrimitiveStatus RgbToGrey8uC4Impl(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                  ImageSize size)
{
    if (PrimitiveStatus st = CheckGrey(src, dst, size))
        return st;
    RgbToGreyRows8u(src, srcStep, dst, dstStep, size, nullptr, 4);
    return StatusNoError;
}

PrimitiveStatus RgbToGrey16uC3Impl(const uint16_t* src, int32_t srcStep, uint16_t* dst, int32_t dstStep,
                                   ImageSize size)
{
    if (PrimitiveStatus st = CheckGrey(src, dst, size))
        return st;
    // A 16-bit element is 2 bytes: a step of 640 becomes 320 elements, and -640 becomes -320.
    RgbToGreyRows16u(src, srcStep >> 1, dst, dstStep >> 1, size, nullptr, 3);
    return StatusNoError;
}

PrimitiveStatus RgbToGrey16uC4Impl(const uint16_t* src, int32_t srcStep, uint16_t* dst, int32_t dstStep,
                                   ImageSize size)
{
    if (PrimitiveStatus st = CheckGrey(src, dst, size))
        return st;
    RgbToGreyRows16u(src, srcStep >> 1, dst, dstStep >> 1, size, nullptr, 4);
    return StatusNoError;
}

PrimitiveStatus RgbToGrey32fC3Impl(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                   ImageSize size)
{
    if (PrimitiveStatus st = CheckGrey(src, dst, size))
        return st;
    // A float is 4 bytes: a step of 1920 becomes 480 elements, and so does one of 1922.
    RgbToGreyRows32f(src, srcStep >> 2, dst, dstStep >> 2, size, nullptr, 3);
    return StatusNoError;
}

PrimitiveStatus RgbToGrey32fC4Impl(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                   ImageSize size)
{
    if (PrimitiveStatus st = CheckGrey(src, dst, size))
        return st;
    RgbToGreyRows32f(src, srcStep >> 2, dst, dstStep >> 2, size, nullptr, 4);
    return StatusNoError;
}

} // namespace prim::PRIM_VARIANT
