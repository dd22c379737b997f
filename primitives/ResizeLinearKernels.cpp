// Nearest-neighbour kernels and the bilinear interior kernels of the resizer.
// The bilinear kernels interpolate each source row once horizontally into one
// of two row buffers, a window (ResizeRowWindow.h) that slides down the
// source, and blend the two buffers into each destination row; the
// integer types work in 14-bit fixed point (16384 = 1.0).
#include "primitives/PixelRows.h"
#include "primitives/ResizeKernels.h"
#include "primitives/ResizeRowWindow.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace prim::PRIM_VARIANT {
namespace {

// Gives the element type in which nearest-neighbour pixels are moved. The integer types stand for
// themselves, since a plain copy of them needs no conversion.
template <typename T>
struct StorageOf
{
    using type = T;
};
// Float pixels are copied as Word32, so no float arithmetic or conversion touches them. Word32
// must be as large as a float, because NearestRows counts its offsets and steps in these elements.
template <>
struct StorageOf<float>
{
    using type = Word32;
};

// Layout: 1, 3 (pixels pixelStride apart in the destination) or 4.
template <typename T, int Layout>
void NearestRows(const T* src, T* dst, int32_t dstStep, int32_t width, int32_t height,
                 const int32_t* rowOffsets, const int32_t* colOffsets, int32_t pixelStride)
{
    using W = typename StorageOf<T>::type;
    // Offsets and steps are added to these pointers after the cast, so they count elements and not
    // bytes.
    const W* s = reinterpret_cast<const W*>(src);
    W* d = reinterpret_cast<W*>(dst);
    // No weights are involved: each destination row takes its source row straight from rowOffsets,
    // so offsets may repeat (enlarging) or skip rows (reducing). A height or width below 1 copies
    // nothing.
    for (int32_t i = 0; i < height; ++i, d += dstStep) {
        const W* __restrict row = s + rowOffsets[i];
        W* __restrict out = d;
        for (int32_t j = 0; j < width; ++j) {
            const W* p = row + colOffsets[j];
            // The layout is settled at compile time, which keeps the test out of the pixel loop.
            // Layout 4 copies the fourth channel like the others.
            if constexpr (Layout == 1) {
                out[j] = p[0];
            } else if constexpr (Layout == 4) {
                out[4 * j] = p[0];
                out[4 * j + 1] = p[1];
                out[4 * j + 2] = p[2];
                out[4 * j + 3] = p[3];
            } else {
                // The same pixelStride has to be built into colOffsets for the source. With a
                // stride of 4, pixel 2 is written to elements 8 to 10 and element 11 keeps its old
                // value.
                W* q = out + ptrdiff_t(j) * pixelStride;
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
            }
        }
    }
}

// Element types of the bilinear kernels: fractions and row-buffer values.
template <typename T>
struct LinearTypes;
// The weight pair sums to 16384 (14 bits), so a shift by 8 leaves 6 fraction bits for the vertical
// blend to use. Taps 10 and 20 with weights 8192 and 8192 give (245760 + 128) >> 8 = 960, which is
// 15 x 64. The largest value, 255 x 64 = 16320, still fits a signed 16-bit lane, which the
// multiply-adds and signed packs below depend on.
template <>
struct LinearTypes<uint8_t>
{
    using Frac = int16_t;
    using Buf = uint16_t;
    // The horizontal stage keeps the value x 64.
    static constexpr int32_t PassRound = 128, PassShift = 8;
};
template <>
struct LinearTypes<uint16_t>
{
    using Frac = int16_t;
    using Buf = uint16_t;
    // The full shift of 14 rounds back to a whole pixel value, as 16 bits leave no room for a
    // fraction. The largest sum, 65535 x 16384 + 8192, stays below 2^31.
    static constexpr int32_t PassRound = 8192, PassShift = 14;
};
template <>
struct LinearTypes<int16_t>
{
    using Frac = int16_t;
    using Buf = int16_t;
    // Negative sums rely on the right shift being arithmetic. Halves round upwards: -3 and -2 with
    // equal weights give (-40960 + 8192) >> 14 = -2.
    static constexpr int32_t PassRound = 8192, PassShift = 14;
};
template <>
struct LinearTypes<float>
{
    using Frac = float;
    using Buf = float;
};

// Horizontal pass over pixels first .. width - 1: Channels values per pixel,
// second tap tapStep elements on.
template <typename T, int Channels>
void LinearRowPassScalar(const T* __restrict row, int32_t first, int32_t width, int32_t tapStep,
                         const int32_t* __restrict colOffsets, const int16_t* __restrict pairs,
                         typename LinearTypes<T>::Buf* __restrict out)
{
    using L = LinearTypes<T>;
    using Buf = typename L::Buf;
    // Starts where the vector part stopped, so the two passes together cover each column once.
    // With first equal to width nothing is done.
    for (int32_t j = first; j < width; ++j) {
        const T* a = row + colOffsets[j];
        const T* b = a + tapStep;
        // Each column has two neighbouring weights, left tap first. They must sum to 16384, or the
        // result leaves the range that Buf and the blends are laid out for.
        const int32_t w0 = pairs[2 * j], w1 = pairs[2 * j + 1];
        int32_t v[Channels];
#pragma GCC unroll 4
        for (int k = 0; k < Channels; ++k)
            v[k] = (w0 * int32_t(a[k]) + w1 * int32_t(b[k]) + L::PassRound) >> L::PassShift;
#pragma GCC unroll 4
        for (int k = 0; k < Channels; ++k)
            out[Channels * j + k] = static_cast<Buf>(v[k]);
    }
}

// Float form with one fraction per column in place of a weight pair. LinearRowPass picks it by
// giving only the channel count as template argument.
template <int Channels>
void LinearRowPassScalar(const float* __restrict row, int32_t first, int32_t width, int32_t tapStep,
                         const int32_t* __restrict colOffsets, const float* __restrict fractions,
                         float* __restrict out)
{
    for (int32_t j = first; j < width; ++j) {
        const float* a = row + colOffsets[j];
        const float* b = a + tapStep;
        const float fx = fractions[j];
#pragma GCC unroll 4
        // Written as (b - a) * fx + a, and the vector pass repeats these operations in this order.
        // Changing the formula in one place only would make a pixel's value depend on whether the
        // vector loop or the tail computed it.
        for (int k = 0; k < Channels; ++k)
            out[Channels * j + k] = (b[k] - a[k]) * fx + a[k];
    }
}

// 8u, vector part: the same integer sums as the scalar pass (the multiply-add
// takes the two weights as they are), several pixels per step. Returns the
// pixels done. Reads only the bytes of the two taps of each pixel.
template <int Channels>
int32_t LinearRowPassVector(const uint8_t* row, int32_t width, int32_t tapStep,
                            const int32_t* colOffsets, const int16_t* pairs, uint16_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    // Same rounding term and shift as PassRound and PassShift for uint8_t; these must be changed
    // together.
    const __m128i round = _mm_set1_epi32(128);
    int32_t j = 0;
    if constexpr (Channels == 1) {
        // Eight pixels per step; the remaining 0 to 7 go to the scalar pass.
        for (; j + 8 <= width; j += 8) {
            const int32_t* o = colOffsets + j;
            // The two taps of a one-channel pixel are adjacent bytes, so one 16-bit load fetches
            // both, the left tap in the low byte. memcpy allows the odd addresses that colOffsets
            // can produce.
            auto tap = [&](int q) {
                uint16_t v;
                std::memcpy(&v, row + o[q], 2);
                return int(v);
            };
            __m128i v = _mm_cvtsi32_si128(tap(0));
            // The lane number of this intrinsic must be a compile-time constant, hence one line
            // per pixel in place of a loop.
            v = _mm_insert_epi16(v, tap(1), 1);
            v = _mm_insert_epi16(v, tap(2), 2);
            v = _mm_insert_epi16(v, tap(3), 3);
            v = _mm_insert_epi16(v, tap(4), 4);
            v = _mm_insert_epi16(v, tap(5), 5);
            v = _mm_insert_epi16(v, tap(6), 6);
            v = _mm_insert_epi16(v, tap(7), 7);
            // Eight int16 values are the weight pairs of four pixels: w0 serves pixels j to j + 3,
            // w1 pixels j + 4 to j + 7.
            const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 2 * j));
            const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 2 * j + 8));
            // Widening with zero gives words a, b, a, b in the order of the weight pairs, so each
            // multiply-add yields a * w0 + b * w1 for one pixel.
            const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), w0), round), 8);
            const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(v, zero), w1), round), 8);
            // The signed pack cannot saturate here, as the values reach at most 16320.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packs_epi32(lo, hi));
        }
    } else {
        // Two pixels per step. Three channels store four values per pixel, the
        // fourth overwritten by the next pixel: the last pixel is left to the
        // scalar pass.
        const int32_t end = Channels == 3 ? width - 1 : width;
        // The second pixel's store ends at element 3j + 7, one past the row if that pixel were the
        // last. With width 5 the steps j = 0 and j = 2 write up to element 12 of 15, and pixel 4
        // is left over. With width 4 only j = 0 runs and two pixels are left.
        for (; j + 2 <= end; j += 2) {
            const uint8_t* p0 = row + colOffsets[j];
            const uint8_t* p1 = row + colOffsets[j + 1];
            uint32_t a0, b0, a1, b1;
            a0 = Load32(p0);
            a1 = Load32(p1);
            if constexpr (Channels == 3) {
                // Loading from p0 + 3 would touch a byte beyond the second tap, which may lie past
                // the end of the image. Loading one byte earlier and shifting it out avoids that.
                b0 = Load32(p0 + 2) >> 8;  // bytes a2 b0 b1 b2 -> b0 b1 b2
                b1 = Load32(p1 + 2) >> 8;
            } else {
                b0 = Load32(p0 + tapStep);
                b1 = Load32(p1 + tapStep);
            }
            // Puts both pixels into one register as 16-bit words, pixel j in the low half and
            // pixel j + 1 in the high half. For three channels the fourth word of each half is a
            // leftover that the stores below discard.
            const __m128i a = _mm_unpacklo_epi8(
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a0)), _mm_cvtsi32_si128(int(a1))), zero);
            const __m128i b = _mm_unpacklo_epi8(
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(b0)), _mm_cvtsi32_si128(int(b1))), zero);
            // Reads both int16 weights of a pixel as one 32-bit value and repeats it for its
            // channels, the left tap's weight in the low half. This matches the a, b order made by
            // the unpacks below.
            const __m128i w0 = _mm_set1_epi32(int(Load32(pairs + 2 * j)));
            const __m128i w1 = _mm_set1_epi32(int(Load32(pairs + 2 * j + 2)));
            const __m128i r0 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), w0), round), 8);
            const __m128i r1 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), w1), round), 8);
            const __m128i r = _mm_packs_epi32(r0, r1);
            if constexpr (Channels == 3) {
                // The order of the two stores matters: the first also writes a leftover into
                // element 3j + 3, which the second replaces with the next pixel's first channel.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * j), r);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * j + 3), _mm_srli_si128(r, 8));
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), r);
            }
        }
    }
    // The count of finished pixels is where the scalar pass must begin.
    return j;
}

// 32f, vector part: one pixel per step, channels side by side, the scalar
// pass's operations on each value.
template <int Channels>
int32_t LinearRowPassVector(const float* row, int32_t width, int32_t tapStep, const int32_t* colOffsets,
                            const float* fractions, float* out)
{
    int32_t j = 0;
    if constexpr (Channels == 4) {
        // Four values per pixel fill a register exactly, so the last pixel needs no special case
        // and the scalar pass gets nothing to do.
        for (; j < width; ++j) {
            const float* p = row + colOffsets[j];
            const __m128 a = _mm_loadu_ps(p);
            const __m128 b = _mm_loadu_ps(p + tapStep);
            _mm_storeu_ps(out + 4 * j, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(fractions[j])), a));
        }
    } else if constexpr (Channels == 3) {
        // a0 a1 a2 b0 and a2 b0 b1 b2: only the taps' own elements are read.
        for (; j + 1 < width; ++j) {
            const float* p = row + colOffsets[j];
            const __m128 a = _mm_loadu_ps(p);
            const __m128 t = _mm_loadu_ps(p + 2);
            // Moves b0 b1 b2 to the front and repeats b2 as filler. The filler's result lands in
            // the next pixel's first value and is overwritten there, which is why the loop stops
            // before the last pixel.
            const __m128 b = _mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 3, 2, 1));
            _mm_storeu_ps(out + 3 * j, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(fractions[j])), a));
        }
    }
    // One-channel rows match neither branch, so 0 is returned and the scalar pass does the whole
    // row.
    return j;
}

// Filters one row: a vector part where there is one, then the scalar pass for the rest. The row
// buffer is packed, Channels values per pixel, whatever the spacing of the source pixels.
template <typename T, int Channels>
void LinearRowPass(const T* row, int32_t width, int32_t tapStep, const int32_t* colOffsets,
                   const typename LinearTypes<T>::Frac* fractions, typename LinearTypes<T>::Buf* out)
{
    // Stays 0 for the 16-bit types and for three channels in four-element pixels, so the scalar
    // pass then handles the full width.
    int32_t done = 0;
    if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, float>) {
        // The three-channel vector steps assume packed pixels.
        if (Channels != 3 || tapStep == 3)
            done = LinearRowPassVector<Channels>(row, width, tapStep, colOffsets, fractions, out);
    }
    // The two scalar templates differ in their parameters: the float one takes just the channel
    // count, the integer one the type as well.
    if constexpr (std::is_same_v<T, float>)
        LinearRowPassScalar<Channels>(row, done, width, tapStep, colOffsets, fractions, out);
    else
        LinearRowPassScalar<T, Channels>(row, done, width, tapStep, colOffsets, fractions, out);
}

// Vertical blend of one value: upper u, lower l, weight fy of the lower row.
inline uint8_t BlendValue(uint8_t*, uint16_t u, uint16_t l, int32_t fy)
{
    // The unnamed pointer only selects the overload; 8u and 16u buffers have the same type, so the
    // other arguments could not tell them apart. The shift of 20 removes the 14 weight bits and
    // the 6 bits kept by the row pass. With u = 960 (15), l = 1280 (20) and fy = 4096 the sum is
    // 16.25 x 2^20, which gives 16.
    return static_cast<uint8_t>((int32_t(l) * fy + int32_t(u) * (16384 - fy) + 524288) >> 20);
}
inline uint16_t BlendValue(uint16_t*, uint16_t u, uint16_t l, int32_t fy)
{
    // The row values carry no extra bits, so only the 14 weight bits are removed. For fy from 0 to
    // 16384 the result lies between u and l and fits the type.
    return static_cast<uint16_t>((int32_t(l) * fy + int32_t(u) * (16384 - fy) + 8192) >> 14);
}
inline int16_t BlendValue(int16_t*, int16_t u, int16_t l, int32_t fy)
{
    // Relies on an arithmetic shift for negative sums, with halves rounded upwards as in the row
    // pass.
    return static_cast<int16_t>((int32_t(l) * fy + int32_t(u) * (16384 - fy) + 8192) >> 14);
}

// Packed blends: count consecutive values. The vector loops give the scalar
// loop's values (integer arithmetic, or the same float operations per value).
void LinearRowBlend(uint8_t* d, int32_t count, int32_t fy, const uint16_t* upper, const uint16_t* lower)
{
    int32_t k = 0;
    // One weight pair for all lanes: the upper row's weight in the low half and the lower row's in
    // the high half, matching the unpacks of upper with lower. Both ends, 0 and 16384, fit a
    // signed 16-bit half.
    const __m128i w = _mm_set1_epi32(int32_t(uint32_t(fy) << 16 | uint32_t(16384 - fy)));
    const __m128i bias = _mm_set1_epi32(524288);
    for (; k + 16 <= count; k += 16) {
        const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k));
        const __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k));
        const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k + 8));
        const __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k + 8));
        // The buffers are unsigned, but this multiply-add reads signed words. It works directly
        // because 8u row values never exceed 16320; the 16u blend has to shift its range first.
        const __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u0, l0), w), bias), 20);
        const __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u0, l0), w), bias), 20);
        const __m128i c = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u1, l1), w), bias), 20);
        const __m128i e = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u1, l1), w), bias), 20);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, e)));
    }
    // Finishes the last 0 to 15 values with the same rounding.
    for (; k < count; ++k)
        d[k] = BlendValue(d, upper[k], lower[k], fy);
}

void LinearRowBlend(uint16_t* d, int32_t count, int32_t fy, const uint16_t* upper, const uint16_t* lower)
{
    int32_t k = 0;
    // Values are moved to the signed range for the multiply-add and back after.
    const __m128i w = _mm_set1_epi32(int32_t(uint32_t(fy) << 16 | uint32_t(16384 - fy)));
    // Flipping the top bit subtracts 32768 when the word is read as signed, and flipping it again
    // adds 32768 back.
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    // Since the weights sum to 16384, the shifted inputs make the sum too small by 32768 x 16384.
    // The bias restores that and adds the rounding half. For u = l = 65535: 32767 x 16384 + bias =
    // 1073733632, and >> 14 gives 65535.
    const __m128i bias = _mm_set1_epi32(32768 * 16384 + 8192);
    const __m128i down = _mm_set1_epi32(32768);
    for (; k + 8 <= count; k += 8) {
        const __m128i u = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k)), flip);
        const __m128i l = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k)), flip);
        // After the bias the sum is never negative, so the logical shift is correct.
        const __m128i a = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, l), w), bias), 14);
        const __m128i b = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, l), w), bias), 14);
        // The 32-bit pack of SSE2 saturates to signed 16 bits, so values above 32767 would be cut
        // off. Subtracting 32768 first brings 0 to 65535 into its range, and the flip at the store
        // undoes it.
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, down), _mm_sub_epi32(b, down));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_xor_si128(packed, flip));
    }
    for (; k < count; ++k)
        d[k] = BlendValue(d, upper[k], lower[k], fy);
}

void LinearRowBlend(int16_t* d, int32_t count, int32_t fy, const int16_t* upper, const int16_t* lower)
{
    int32_t k = 0;
    const __m128i w = _mm_set1_epi32(int32_t(uint32_t(fy) << 16 | uint32_t(16384 - fy)));
    const __m128i bias = _mm_set1_epi32(8192);
    for (; k + 8 <= count; k += 8) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k));
        // Signed values suit the multiply-add as they are, so neither flip nor range shift is
        // needed. The shift must be arithmetic to keep the sign.
        const __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, l), w), bias), 14);
        const __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, l), w), bias), 14);
        // A weighted mean of two int16 values stays in the int16 range, so the pack does not
        // saturate.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_packs_epi32(a, b));
    }
    for (; k < count; ++k)
        d[k] = BlendValue(d, upper[k], lower[k], fy);
}

void LinearRowBlend(float* d, int32_t count, float fy, const float* upper, const float* lower)
{
    // Computed once and used by both the vector loop and the tail, so both apply the same two
    // weights.
    const float rest = 1.0f - fy;
    int32_t k = 0;
    const __m128 wl = _mm_set1_ps(fy), wu = _mm_set1_ps(rest);
    // Two registers of four values per step; up to 7 values remain for the scalar tail.
    for (; k + 8 <= count; k += 8) {
        const __m128 a = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(lower + k), wl), _mm_mul_ps(_mm_loadu_ps(upper + k), wu));
        const __m128 b = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(lower + k + 4), wl),
                                    _mm_mul_ps(_mm_loadu_ps(upper + k + 4), wu));
        _mm_storeu_ps(d + k, a);
        _mm_storeu_ps(d + k + 4, b);
    }
    for (; k < count; ++k)
        d[k] = lower[k] * fy + upper[k] * rest;
}

// Three buffered values per pixel into pixels of four elements; the fourth
// element stays as it is.
template <typename T, typename B, typename F>
void LinearRowBlendKeepAlpha(T* d, int32_t width, F fy, const B* upper, const B* lower)
{
    // Holds just for float: the integer kernels pass an int16_t fraction, whose size is 2.
    // BlendValue has no float overload, so this choice must be made at compile time.
    if constexpr (sizeof(F) == 4 && sizeof(T) == 4) {
        const float rest = 1.0f - fy;
        for (int32_t j = 0; j < width; ++j)
            for (int k = 0; k < 3; ++k)
                d[4 * j + k] = lower[3 * j + k] * fy + upper[3 * j + k] * rest;
    } else {
        // The buffers advance by 3 and the destination by 4: pixel 2 reads values 6 to 8 and
        // writes elements 8 to 10. The pointer d selects the BlendValue overload for T.
        for (int32_t j = 0; j < width; ++j)
            for (int k = 0; k < 3; ++k)
                d[4 * j + k] = BlendValue(d, upper[3 * j + k], lower[3 * j + k], fy);
    }
}

// Runs the row pass into the two buffers and blends them into each destination row. Nothing is
// clamped here, so both taps of every column passed in must lie inside the source row;
// LinearBorder covers the columns and rows where they do not.
template <typename T, bool OneChannel>
void LinearInterior(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width,
                    int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,
                    const typename LinearTypes<T>::Frac* rowFractions,
                    const typename LinearTypes<T>::Frac* colFractions,
                    typename LinearTypes<T>::Buf* rowBuffer0, typename LinearTypes<T>::Buf* rowBuffer1,
                    int32_t pixelStride, int32_t channels)
{
    using Buf = typename LinearTypes<T>::Buf;
    // With three channels only three values are filtered even if pixels are four elements apart;
    // the spacing then shows up only in tapStep. Each row buffer must hold width x passChannels
    // values.
    const int passChannels = OneChannel ? 1 : channels == 3 ? 3 : 4;
    const int32_t tapStep = OneChannel ? 1 : channels == 3 ? pixelStride : 4;
    // Filters the source row at an element offset into one buffer. It turns the run-time channel
    // count into the template argument, so that choice is made once per row and not per pixel.
    auto pass = [&](int32_t offset, Buf* out) {
        const T* row = src + offset;
        if (passChannels == 1)
            LinearRowPass<T, 1>(row, width, tapStep, colOffsets, colFractions, out);
        else if (passChannels == 3)
            LinearRowPass<T, 3>(row, width, tapStep, colOffsets, colFractions, out);
        else
            LinearRowPass<T, 4>(row, width, tapStep, colOffsets, colFractions, out);
    };
    // Without gaps between pixels, a row is one run of values and the blend can ignore pixel
    // borders. Width 5 with 3 channels and stride 3 gives count 15; stride 4 takes the keep-alpha
    // path, which counts pixels instead.
    const bool packed = OneChannel || pixelStride == channels;
    const int32_t count = OneChannel ? width : width * channels;

    // The caller owns both buffers. The window works in them, so they must not overlap each other
    // or the images.
    Buf* const buffers[2] = {rowBuffer0, rowBuffer1};
    RowWindow<2, Buf> window;
    // Reads rowOffsets[0] before the loop tests height, so height must be at least 1.
    window.Start(buffers, rowOffsets[0], srcStep, pass);
    T* d = dst;
    for (int32_t i = 0; i < height; ++i, d += dstStep) {
        // Must come before the blend, which takes window[0] as the upper and window[1] as the
        // lower row for this destination row. Swapping them would apply the row fraction to the
        // wrong row.
        window.MoveTo(rowOffsets[i], pass);
        if (packed)
            LinearRowBlend(d, count, rowFractions[i], window[0], window[1]);
        else
            LinearRowBlendKeepAlpha(d, width, rowFractions[i], window[0], window[1]);
    }
}

} // namespace

// All three layouts share one signature. pixelStride matters only to C3; NearestRows ignores it
// for C1 and C4, whose pixels are 1 and 4 elements apart.
#define PRIM_NEAREST(Type, T)                                                                      \
    void ResizeNearest##Type##C1(const T* src, T* dst, int32_t dstStep, int32_t width, int32_t height, \
                                 const int32_t* rowOffsets, const int32_t* colOffsets,              \
                                 int32_t pixelStride)                                               \
    {                                                                                               \
        NearestRows<T, 1>(src, dst, dstStep, width, height, rowOffsets, colOffsets, pixelStride);  \
    }                                                                                               \
    void ResizeNearest##Type##C3(const T* src, T* dst, int32_t dstStep, int32_t width, int32_t height, \
                                 const int32_t* rowOffsets, const int32_t* colOffsets,              \
                                 int32_t pixelStride)                                               \
    {                                                                                               \
        NearestRows<T, 3>(src, dst, dstStep, width, height, rowOffsets, colOffsets, pixelStride);  \
    }                                                                                               \
    void ResizeNearest##Type##C4(const T* src, T* dst, int32_t dstStep, int32_t width, int32_t height, \
                                 const int32_t* rowOffsets, const int32_t* colOffsets,              \
                                 int32_t pixelStride)                                               \
    {                                                                                               \
        NearestRows<T, 4>(src, dst, dstStep, width, height, rowOffsets, colOffsets, pixelStride);  \
    }
// The first argument is pasted into the function names and the second is the element type, so this
// line defines ResizeNearest8uC1, C3 and C4.
PRIM_NEAREST(8u, uint8_t)
PRIM_NEAREST(16u, uint16_t)
PRIM_NEAREST(32f, float)
PRIM_NEAREST(16s, int16_t)
#undef PRIM_NEAREST

#define PRIM_LINEAR_INTERIOR(Type, T, Layout, OneChannel)                                          \
    void ResizeLinearInterior##Type##Layout(                                                        \
        const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,      \
        const int32_t* rowOffsets, const int32_t* colOffsets,                                       \
        const LinearTypes<T>::Frac* rowFractions, const LinearTypes<T>::Frac* colFractions,         \
        LinearTypes<T>::Buf* rowBuffer0, LinearTypes<T>::Buf* rowBuffer1, int32_t pixelStride,      \
        int32_t channels)                                                                           \
    {                                                                                               \
        LinearInterior<T, OneChannel>(src, dst, srcStep, dstStep, width, height, rowOffsets,        \
                                      colOffsets, rowFractions, colFractions, rowBuffer0,           \
                                      rowBuffer1, pixelStride, channels);                           \
    }
PRIM_LINEAR_INTERIOR(8u, uint8_t, C1, true)
PRIM_LINEAR_INTERIOR(8u, uint8_t, Cn, false)
PRIM_LINEAR_INTERIOR(16u, uint16_t, C1, true)
PRIM_LINEAR_INTERIOR(16u, uint16_t, Cn, false)
PRIM_LINEAR_INTERIOR(32f, float, C1, true)
PRIM_LINEAR_INTERIOR(32f, float, Cn, false)
PRIM_LINEAR_INTERIOR(16s, int16_t, C1, true)
PRIM_LINEAR_INTERIOR(16s, int16_t, Cn, false)
#undef PRIM_LINEAR_INTERIOR

} // namespace prim::PRIM_VARIANT
