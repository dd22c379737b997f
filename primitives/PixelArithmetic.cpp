// Pixel arithmetic: in-place add and subtract of two images (8-bit and 16-bit
// with an integer scale factor and saturation, float without), multiplication
// of a float image by per-channel constants, and in-place division by them
// through reciprocals computed once per call.
#include "primitives/PixelRows.h"

#include <climits>

namespace prim::PRIM_VARIANT {
namespace {

// ---------------------------------------------------------------------------
// Scaled integer add and subtract.
//
// s = a + b, or max(a - b, 0); then with k the scale factor and M the type's
// maximum: k = 0 gives min(s, M); k > 0 gives s / 2^k rounded to nearest with
// ties to even; k < 0 gives min(s * 2^-k, M). The shift of a negative factor
// is taken in 64 bits: a 16-bit sum (17 bits) shifted by up to 15 does not fit
// a signed 32-bit value.

template <int Bits>
inline uint32_t ScaleSum(uint32_t s, int32_t k)
{
    // The clamp matters only when k is zero or negative. With k = 1 the largest 8-bit sum, 510,
    // already halves to 255, so the positive branch returns its result without one.
    constexpr uint32_t maxValue = (1u << Bits) - 1;
    if (k == 0)
        return s < maxValue ? s : maxValue;
    if (k > 0) {
        // Shifting a 32-bit value by 32 or more is undefined, so these factors leave before the
        // shift. Factors from Bits + 2 to 31 also give 0, but through the formula below.
        if (k > 31) // s has at most Bits + 1 bits: nothing is left
            return 0;
        const uint32_t q = s >> k;
        // Adding just under half of 2^k rounds down on a tie, and the low bit of the quotient tips
        // the tie upwards when that quotient is odd. With k = 1, s = 5 has q = 2 and gives 5 >> 1
        // = 2, while s = 7 has q = 3 and gives 8 >> 1 = 4.
        return uint32_t((uint64_t(s) + (uint64_t(1) << (k - 1)) - 1 + (q & 1)) >> k);
    }
    // This test also bounds the shift below to Bits - 1 and catches INT32_MIN before it is
    // negated, which would overflow.
    if (k <= -Bits) // every non-zero sum saturates
        return s != 0 ? maxValue : 0;
    // For 8 bits and k = -3, a sum of 31 gives 248 and is kept, while 32 gives 256 and becomes
    // 255.
    const uint64_t v = uint64_t(s) << -k;
    return v < maxValue ? uint32_t(v) : maxValue;
}

// Joins two elements before scaling. Callers pass the destination element as a, so subtraction is
// destination minus source. A negative difference becomes 0 before the scale factor is applied,
// and a sum keeps its carry bit so that ScaleSum can still round or clamp it correctly.
template <bool Sub>
inline uint32_t Combine(uint32_t a, uint32_t b)
{
    if (Sub)
        return a > b ? a - b : 0;
    return a + b;
}

#if defined(PRIM_VECTOR_PATHS)
// Sixteen 8-bit elements; returns the elements done.
template <bool Sub>
ptrdiff_t ScaledVector8u(const uint8_t* s, uint8_t* d, ptrdiff_t n, int32_t k)
{
    const __m128i zero = _mm_setzero_si128();
    ptrdiff_t i = 0;
    // Saturating at 8 bits agrees with ScaleSum for k <= 0, where anything above 255 ends at 255
    // anyway. For k > 0 a sum needs its ninth bit, so that branch widens before adding.
    auto saturated = [](__m128i a, __m128i b) { return Sub ? _mm_subs_epu8(a, b) : _mm_adds_epu8(a, b); };
    if (k == 0) {
        // Only whole blocks are taken, and the caller finishes the up to 15 elements left. Both
        // operands are loaded before the store, which is what lets s and d be the same row.
        for (; i + 16 <= n; i += 16)
            StoreU(d + i, saturated(LoadU(d + i), LoadU(s + i)));
    } else if (k > 0 && k <= 9) {
        const __m128i count = _mm_cvtsi32_si128(k);
        // Same rounding as ScaleSum, in 16-bit lanes. The worst case is k = 9, where 510 + 255 + 1
        // = 766 stays well inside a lane. At that factor 510 still rounds to 1, so 9 cannot be
        // left out of this branch.
        const __m128i bias = _mm_set1_epi16(int16_t((1 << (k - 1)) - 1));
        const __m128i one = _mm_set1_epi16(1);
        auto round = [&](__m128i v) {
            const __m128i odd = _mm_and_si128(_mm_srl_epi16(v, count), one);
            return _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(v, bias), odd), count);
        };
        for (; i + 16 <= n; i += 16) {
            const __m128i a = LoadU(d + i), b = LoadU(s + i);
            __m128i lo, hi;
            if (Sub) {
                // A clamped difference fits 8 bits, so unlike a sum it can be formed first and
                // widened afterwards.
                const __m128i diff = _mm_subs_epu8(a, b);
                lo = _mm_unpacklo_epi8(diff, zero);
                hi = _mm_unpackhi_epi8(diff, zero);
            } else {
                lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
                hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            }
            // After a shift of at least 1 each lane is at most 255, so the pack narrows without
            // changing a value.
            StoreU(d + i, _mm_packus_epi16(round(lo), round(hi)));
        }
    } else if (k < 0 && k <= -8) {
        // Comparing a register with itself sets all its bits. The mask inverts the test for zero
        // below, so a zero sum stays 0 and any other becomes 255.
        const __m128i ones = _mm_cmpeq_epi8(zero, zero);
        for (; i + 16 <= n; i += 16) {
            const __m128i v = saturated(LoadU(d + i), LoadU(s + i));
            StoreU(d + i, _mm_xor_si128(_mm_cmpeq_epi8(v, zero), ones));
        }
    } else if (k < 0) {
        // A saturated sum above 255 >> -k is above it exactly when the true
        // sum is; below it the saturated sum is exact and the shift stays
        // inside 8 bits.
        const int shift = -k;
        const __m128i count = _mm_cvtsi32_si128(shift);
        // The largest value that can be shifted without passing 255. For a shift of 3 it is 31: 31
        // becomes 248, and 32 is replaced by 255.
        const __m128i limit = _mm_set1_epi16(int16_t(255 >> shift));
        const __m128i top = _mm_set1_epi16(255);
        auto widen = [&](__m128i v) {
            // The lanes hold 0 to 255, so the signed comparison is correct here. Its mask is 16
            // bits wide and has to be cut down to 255, because the signed input of the pack would
            // read 0xFFFF as -1 and turn it into 0.
            const __m128i over = _mm_cmpgt_epi16(v, limit);
            return _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, _mm_sll_epi16(v, count)));
        };
        for (; i + 16 <= n; i += 16) {
            const __m128i v = saturated(LoadU(d + i), LoadU(s + i));
            StoreU(d + i, _mm_packus_epi16(widen(_mm_unpacklo_epi8(v, zero)), widen(_mm_unpackhi_epi8(v, zero))));
        }
    }
    // A positive factor above 9 matches no branch and returns 0, which leaves the whole row to the
    // plain loop.
    return i;
}

// Eight 16-bit elements; returns the elements done.
template <bool Sub>
ptrdiff_t ScaledVector16u(const uint16_t* s, uint16_t* d, ptrdiff_t n, int32_t k)
{
    const __m128i zero = _mm_setzero_si128();
    ptrdiff_t i = 0;
    // As in the 8-bit version, this is used directly only for k <= 0; the rounding branch needs
    // the seventeenth bit of a sum and adds in 32-bit lanes.
    auto saturated = [](__m128i a, __m128i b) { return Sub ? _mm_subs_epu16(a, b) : _mm_adds_epu16(a, b); };
    if (k == 0) {
        for (; i + 8 <= n; i += 8)
            StoreU(d + i, saturated(LoadU(d + i), LoadU(s + i)));
    } else if (k > 0 && k <= 17) {
        const __m128i count = _mm_cvtsi32_si128(k);
        // The lanes are 32 bits because a 16-bit sum plus the bias no longer fits 16. At k = 17
        // the most that is reached is 131070 + 65535 + 1 = 196606, and 131070 itself rounds to 1.
        const __m128i bias = _mm_set1_epi32((1 << (k - 1)) - 1);
        const __m128i one = _mm_set1_epi32(1);
        auto round = [&](__m128i v) {
            const __m128i odd = _mm_and_si128(_mm_srl_epi32(v, count), one);
            return _mm_srl_epi32(_mm_add_epi32(_mm_add_epi32(v, bias), odd), count);
        };
        for (; i + 8 <= n; i += 8) {
            const __m128i a = LoadU(d + i), b = LoadU(s + i);
            __m128i lo, hi;
            if (Sub) {
                const __m128i diff = _mm_subs_epu16(a, b);
                lo = _mm_unpacklo_epi16(diff, zero);
                hi = _mm_unpackhi_epi16(diff, zero);
            } else {
                lo = _mm_add_epi32(_mm_unpacklo_epi16(a, zero), _mm_unpacklo_epi16(b, zero));
                hi = _mm_add_epi32(_mm_unpackhi_epi16(a, zero), _mm_unpackhi_epi16(b, zero));
            }
            // Each rounded lane is at most 65535, since even 131070 is halved at k = 1, so the
            // values fit the narrower elements.
            StoreU(d + i, PackU32ToU16(round(lo), round(hi)));
        }
    } else if (k < 0 && k <= -16) {
        const __m128i ones = _mm_cmpeq_epi16(zero, zero);
        for (; i + 8 <= n; i += 8) {
            const __m128i v = saturated(LoadU(d + i), LoadU(s + i));
            // The comparison marks the zero lanes and the exclusive or inverts it: zero stays 0,
            // anything else becomes 65535.
            StoreU(d + i, _mm_xor_si128(_mm_cmpeq_epi16(v, zero), ones));
        }
    } else if (k < 0) {
        // As for 8 bits; the unsigned comparison flips the sign bits.
        const int shift = -k;
        const __m128i count = _mm_cvtsi32_si128(shift);
        const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
        // The comparison instruction is signed, so both sides have their top bit flipped to keep
        // unsigned order. For a shift of 1 the limit 32767 becomes -1; the value 32768 becomes 0
        // and counts as over, while 32767 becomes -1 and does not.
        const __m128i limit = _mm_xor_si128(_mm_set1_epi16(int16_t(65535 >> shift)), flip);
        for (; i + 8 <= n; i += 8) {
            const __m128i v = saturated(LoadU(d + i), LoadU(s + i));
            const __m128i over = _mm_cmpgt_epi16(_mm_xor_si128(v, flip), limit);
            // A lane that is over has all 16 bits set, which is already the saturated 65535, so no
            // separate maximum is needed as it was for 8 bits.
            StoreU(d + i, _mm_or_si128(over, _mm_andnot_si128(over, _mm_sll_epi16(v, count))));
        }
    }
    return i;
}
#endif

// Scales one row, taking what it can in vectors and the rest one element at a time. Both parts
// must give identical values, since the split depends on the row length and on how the buffers
// lie.
template <bool Sub>
void ScaledRow8u(const uint8_t* s, uint8_t* d, ptrdiff_t n, int32_t k)
{
    ptrdiff_t i = 0;
#if defined(PRIM_VECTOR_PATHS)
    // Identical rows are fine because each element depends only on its own position. With a
    // partial overlap, a block would load source elements that the ascending plain loop would
    // already have overwritten, so such rows skip the vectors and i stays 0.
    if (s == d || !RangesOverlap(s, size_t(n), d, size_t(n)))
        i = ScaledVector8u<Sub>(s, d, n, k);
#endif
    // The general formula reduced for k = 1, where the bias is zero and only the odd-quotient
    // correction remains: 7 gives (7 + 1) >> 1 = 4 and 5 gives 5 >> 1 = 2. The result is at most
    // 255, so no clamp is needed.
    if (k == 1) {
        for (; i < n; ++i) {
            const uint32_t v = Combine<Sub>(d[i], s[i]);
            d[i] = uint8_t((v + ((v >> 1) & 1)) >> 1);
        }
    } else {
        for (; i < n; ++i)
            d[i] = uint8_t(ScaleSum<8>(Combine<Sub>(d[i], s[i]), k));
    }
}

// One row of the 16-bit scaled operations, length in elements.
template <bool Sub>
void ScaledVector16uRow(const uint16_t* src, uint16_t* srcDst, ptrdiff_t length, int32_t scaleFactor)
{
    ptrdiff_t i = 0;
#if defined(PRIM_VECTOR_PATHS)
    // RangesOverlap is given byte counts, hence the factor of 2. The reason for the test is the
    // same as in ScaledRow8u.
    if (src == srcDst || !RangesOverlap(src, size_t(length) * 2, srcDst, size_t(length) * 2))
        i = ScaledVector16u<Sub>(src, srcDst, length, scaleFactor);
#endif
    // Starts where the vectors stopped: at most 7 elements remain when they ran, or the whole row
    // when they did not.
    for (; i < length; ++i)
        srcDst[i] = uint16_t(ScaleSum<16>(Combine<Sub>(srcDst[i], src[i]), scaleFactor));
}

void AddVectorScaled16u(const uint16_t* src, uint16_t* srcDst, int32_t length, int32_t scaleFactor)
{
    ScaledVector16uRow<false>(src, srcDst, length, scaleFactor);
}

// Computes srcDst - src, not the reverse, with negative differences clamped to 0 before scaling.
void SubVectorScaled16u(const uint16_t* src, uint16_t* srcDst, int32_t length, int32_t scaleFactor)
{
    ScaledVector16uRow<true>(src, srcDst, length, scaleFactor);
}

// The element count of a row of `channels` channels, or -1 when it does not
// fit the library's 32-bit sizes.
inline int32_t RowElements(int32_t width, int channels)
{
    // The product is formed in 64 bits so that it cannot wrap before the test. With three channels
    // a width of 715827882 gives 2147483646 and passes, while one more pixel gives 2147483649 and
    // returns -1.
    const int64_t n = int64_t(width) * channels;
    return n > INT32_MAX ? -1 : int32_t(n);
}

// size.width counts elements.
template <bool Sub>
PrimitiveStatus Scaled8u(const uint8_t* src, int32_t srcStep, uint8_t* srcDst, int32_t srcDstStep, ImageSize size,
                         int32_t scaleFactor)
{
    if (!src || !srcDst)
        return StatusNullPointerError;
    if (size.height < 1 || size.width < 1)
        return StatusSizeError;
    // The limits are the first factors at which the largest input falls below one half. A
    // difference of 255 / 512 rounds to 0, but a sum of 510 / 512 rounds to 1, so addition needs
    // one step more. The source must still be non-null here although its pixels are not read.
    if (scaleFactor >= (Sub ? 9 : 10)) // every result is 0
        return SetImage8uC1Impl(0, srcDst, srcDstStep, size);
    ForEachRow(src, srcStep, srcDst, srcDstStep, size.width, size.height,
               [&](const uint8_t* s, uint8_t* d, ptrdiff_t n) { ScaledRow8u<Sub>(s, d, n, scaleFactor); });
    return StatusNoError;
}

// Treats a row of interleaved pixels as a longer row of single elements, which works because one
// scale factor applies to all channels. The pointers and the height are left to Scaled8u.
template <bool Sub>
PrimitiveStatus Scaled8uChannels(const uint8_t* src, int32_t srcStep, uint8_t* srcDst, int32_t srcDstStep,
                                 ImageSize size, int32_t scaleFactor, int channels)
{
    // Tested before multiplying, so a negative result of RowElements can only mean that the
    // product was too large. A width below 1 is therefore reported ahead of a null pointer.
    if (size.width < 1)
        return StatusSizeError;
    const int32_t elements = RowElements(size.width, channels);
    if (elements < 0)
        return StatusSizeError;
    return Scaled8u<Sub>(src, srcStep, srcDst, srcDstStep, ImageSize{elements, size.height}, scaleFactor);
}

// size.width counts elements.
template <bool Sub>
PrimitiveStatus Scaled16u(const uint16_t* src, int32_t srcStep, uint16_t* srcDst, int32_t srcDstStep,
                          ImageSize size, int32_t scaleFactor)
{
    // The same reasoning as for 8 bits: 65535 / 2^17 and 131070 / 2^18 are both just under one
    // half, while the sum 131070 / 2^17 rounds to 1.
    if (scaleFactor >= (Sub ? 17 : 18)) { // every result is 0
        // The fill below receives only the destination, so the source pointer has to be tested
        // here. The destination and the size are passed on, and the status of the fill becomes the
        // result.
        if (!src)
            return StatusNullPointerError;
        return SetImage16uC1Impl(0, srcDst, srcDstStep, size);
    }
    if (!src || !srcDst)
        return StatusNullPointerError;
    if (size.width < 1 || size.height < 1)
        return StatusSizeError;
    for (int32_t y = 0; y < size.height; ++y) {
        // Sub is a template constant, so the same branch is taken for each row of a given
        // instantiation.
        if (Sub)
            SubVectorScaled16u(RowAt(src, srcStep, y), RowAt(srcDst, srcDstStep, y), size.width, scaleFactor);
        else
            AddVectorScaled16u(RowAt(src, srcStep, y), RowAt(srcDst, srcDstStep, y), size.width, scaleFactor);
    }
    return StatusNoError;
}

// Widens the row to single elements as Scaled8uChannels does, but tests the height here too, so a
// bad size is reported before Scaled16u chooses between filling and calculating.
template <bool Sub>
PrimitiveStatus Scaled16uChannels(const uint16_t* src, int32_t srcStep, uint16_t* srcDst, int32_t srcDstStep,
                                  ImageSize size, int32_t scaleFactor, int channels)
{
    if (size.width < 1 || size.height < 1)
        return StatusSizeError;
    const int32_t elements = RowElements(size.width, channels);
    if (elements < 0)
        return StatusSizeError;
    return Scaled16u<Sub>(src, srcStep, srcDst, srcDstStep, ImageSize{elements, size.height}, scaleFactor);
}

// ---------------------------------------------------------------------------
// Float add and subtract.

template <bool Sub>
void FloatRow(const float* s, float* d, ptrdiff_t n)
{
    ptrdiff_t i = 0;
#if defined(PRIM_VECTOR_PATHS)
    // The byte count is four per float. Exact aliasing is allowed and partial overlap goes to the
    // plain loop, which keeps the result of strictly ascending, element by element processing.
    if (s == d || !RangesOverlap(s, size_t(n) * 4, d, size_t(n) * 4)) {
        for (; i + 8 <= n; i += 8) {
            // All four loads come before the two stores, so a step never reads back what it has
            // just written when s and d are equal.
            const __m128 a0 = _mm_loadu_ps(d + i), a1 = _mm_loadu_ps(d + i + 4);
            const __m128 b0 = _mm_loadu_ps(s + i), b1 = _mm_loadu_ps(s + i + 4);
            _mm_storeu_ps(d + i, Sub ? _mm_sub_ps(a0, b0) : _mm_add_ps(a0, b0));
            _mm_storeu_ps(d + i + 4, Sub ? _mm_sub_ps(a1, b1) : _mm_add_ps(a1, b1));
        }
    }
#endif
    // Takes the tail, or the whole row after a partial overlap. Subtraction is destination minus
    // source, as in the vector loop.
    for (; i < n; ++i)
        d[i] = Sub ? d[i] - s[i] : d[i] + s[i];
}

// size.width counts elements.
template <bool Sub>
PrimitiveStatus FloatAddSub(const float* src, int32_t srcStep, float* srcDst, int32_t srcDstStep, ImageSize size)
{
    if (!src || !srcDst)
        return StatusNullPointerError;
    if (size.height < 1 || size.width < 1)
        return StatusSizeError;
    ForEachRow(src, srcStep, srcDst, srcDstStep, size.width, size.height,
               [](const float* s, float* d, ptrdiff_t n) { FloatRow<Sub>(s, d, n); });
    return StatusNoError;
}

// Float counterpart of the scaled channel wrappers: the width is tested, multiplied by the channel
// count and refused if the product exceeds 32 bits, then the row is handled as single elements.
template <bool Sub>
PrimitiveStatus FloatAddSubChannels(const float* src, int32_t srcStep, float* srcDst, int32_t srcDstStep,
                                    ImageSize size, int channels)
{
    if (size.width < 1)
        return StatusSizeError;
    const int32_t elements = RowElements(size.width, channels);
    if (elements < 0)
        return StatusSizeError;
    return FloatAddSub<Sub>(src, srcStep, srcDst, srcDstStep, ImageSize{elements, size.height});
}

// ---------------------------------------------------------------------------
// Multiplication by per-channel constants. `Channels` constants repeat along
// the row; KeepAlpha multiplies channels 0 to 2 of four and never writes the
// fourth.

template <int Channels, bool KeepAlpha = false>
void MulRow(const float* s, const float* values, float* d, ptrdiff_t width)
{
    // The distance between pixels differs from the number of constants only with KeepAlpha, where
    // three constants are applied to pixels four floats apart.
    constexpr int stride = KeepAlpha ? 4 : Channels;
    ptrdiff_t x = 0;
#if defined(PRIM_VECTOR_PATHS)
    const size_t bytes = size_t(width) * stride * 4;
    // KeepAlpha stays out of the vectors because a full four-float store would also write the
    // fourth channel.
    if (!KeepAlpha && (s == d || !RangesOverlap(s, bytes, d, bytes))) {
        // Twelve (three channels) or eight (one or four) elements per step, the
        // constants laid out to match.
        if (Channels == 3) {
            // Three channels and four lanes line up again after twelve floats, so three rotated
            // copies of the constants cover four pixels. The second vector starts at float 4,
            // which is channel 1, and the third at float 8, which is channel 2.
            const __m128 k0 = _mm_setr_ps(values[0], values[1], values[2], values[0]);
            const __m128 k1 = _mm_setr_ps(values[1], values[2], values[0], values[1]);
            const __m128 k2 = _mm_setr_ps(values[2], values[0], values[1], values[2]);
            for (; x + 4 <= width; x += 4) {
                const float* sp = s + x * 3;
                float* dp = d + x * 3;
                _mm_storeu_ps(dp, _mm_mul_ps(_mm_loadu_ps(sp), k0));
                _mm_storeu_ps(dp + 4, _mm_mul_ps(_mm_loadu_ps(sp + 4), k1));
                _mm_storeu_ps(dp + 8, _mm_mul_ps(_mm_loadu_ps(sp + 8), k2));
            }
        } else {
            // One channel repeats its constant in all lanes; four channels load theirs in order,
            // so each lane matches one channel. The load reads four floats from values, which must
            // therefore hold four in that case.
            const __m128 k = Channels == 1 ? _mm_set1_ps(values[0]) : _mm_loadu_ps(values);
            // Eight pixels for one channel, two for four channels. x counts pixels rather than
            // floats, so the plain loop below always resumes at the first channel of a pixel.
            constexpr ptrdiff_t pixelsPerStep = 8 / Channels;
            for (; x + pixelsPerStep <= width; x += pixelsPerStep) {
                const float* sp = s + x * Channels;
                float* dp = d + x * Channels;
                _mm_storeu_ps(dp, _mm_mul_ps(_mm_loadu_ps(sp), k));
                _mm_storeu_ps(dp + 4, _mm_mul_ps(_mm_loadu_ps(sp + 4), k));
            }
        }
    }
#endif
    // Handles the pixels left over, rows that partly overlap, and the whole row with KeepAlpha.
    // Since c stops at Channels, the fourth float is skipped there.
    for (; x < width; ++x)
        for (int c = 0; c < Channels; ++c)
            d[x * stride + c] = s[x * stride + c] * values[c];
}

template <int Channels, bool KeepAlpha = false>
void MulImage(const float* src, int32_t srcStep, const float* values, float* dst, int32_t dstStep, ImageSize size)
{
    constexpr int stride = KeepAlpha ? 4 : Channels;
    // Both template arguments are the pixel distance, not the number of constants, so KeepAlpha
    // passes 4 while MulRow uses three values. The lambda forwards its width as pixels, unlike the
    // add and subtract rows, which count elements.
    ForEachPixelRow<stride, stride>(src, srcStep, dst, dstStep, size.width, size.height,
                                    [&](const float* s, float* d, ptrdiff_t width) {
                                        MulRow<Channels, KeepAlpha>(s, values, d, width);
                                    });
}

// Pointers are tested before sizes, so a call with both wrong reports the null pointer. The row
// steps are not looked at here, whereas CheckDiv refuses those below 1.
template <typename V>
PrimitiveStatus CheckMul(const float* src, const V* values, const float* dst, ImageSize size)
{
    if (!src || !values || !dst)
        return StatusNullPointerError;
    if (size.height < 1 || size.width < 1)
        return StatusSizeError;
    return StatusNoError;
}

// ---------------------------------------------------------------------------
// Division by constants: the checks and reciprocals, then the multiplication.

template <typename V>
PrimitiveStatus CheckDiv(const float* src, int32_t srcStep, const V* values, const float* dst, int32_t dstStep,
                         ImageSize size, int channels)
{
    if (!src || !values || !dst)
        return StatusNullPointerError;
    if (size.height < 1 || size.width < 1)
        return StatusSizeError;
    if (srcStep < 1 || dstStep < 1)
        return StatusStepError;
    // Reached only after the null test, since it reads the first `channels` values. One zero
    // refuses the whole call before any pixel is written.
    for (int c = 0; c < channels; ++c)
        if (values[c] == 0.0f) // +0 or -0; a NaN divisor passes
            return StatusDivisionByZero;
    return StatusNoError;
}

// Also serves the in-place entry, which passes the same image as source and destination. The
// condition below treats any non-zero status as a failure, so it relies on StatusNoError being
// zero.
PrimitiveStatus DivConst32fC1Impl(const float* src, int32_t srcStep, float value, float* dst, int32_t dstStep,
                                  ImageSize size)
{
    if (PrimitiveStatus st = CheckDiv(src, srcStep, &value, dst, dstStep, size, 1))
        return st;
    // The single division is done once and each pixel is then multiplied. The reciprocal and the
    // product are each rounded, so the last bit can differ from a direct x / value.
    const float r = 1.0f / value;
    MulImage<1>(src, srcStep, &r, dst, dstStep, size);
    return StatusNoError;
}

PrimitiveStatus DivConst32fC3Impl(const float* src, int32_t srcStep, const float* values, float* dst,
                                  int32_t dstStep, ImageSize size)
{
    if (PrimitiveStatus st = CheckDiv(src, srcStep, values, dst, dstStep, size, 3))
        return st;
    // A local copy, so the caller's values stay untouched and writing the destination cannot alter
    // the reciprocals partway through the image.
    const float r[3] = {1.0f / values[0], 1.0f / values[1], 1.0f / values[2]};
    MulImage<3>(src, srcStep, r, dst, dstStep, size);
    return StatusNoError;
}

// The four-channel division refines its reciprocals by one Newton-Raphson
// step, r = (r0 + r0) - ((v * r0) * r0). The starting value is the correctly
// rounded 1 / v rather than the processor's reciprocal estimate, whose bits
// differ between processor makers: a picture divides identically everywhere.
PrimitiveStatus DivConst32fC4Impl(const float* src, int32_t srcStep, const float* values, float* dst,
                                  int32_t dstStep, ImageSize size)
{
    if (PrimitiveStatus st = CheckDiv(src, srcStep, values, dst, dstStep, size, 4))
        return st;
    float r[4];
    for (int c = 0; c < 4; ++c) {
        const float v = values[c];
        const float r0 = 1.0f / v;
        // For v = 4, r0 is 0.25 and the step gives 0.5 - (1 * 0.25) = 0.25, unchanged. When v * r0
        // is not exactly 1, the difference corrects r0. Regrouping the expression or fusing its
        // multiply and subtract would round differently and could change result bits.
        r[c] = (r0 + r0) - ((v * r0) * r0);
    }
    MulImage<4>(src, srcStep, r, dst, dstStep, size);
    return StatusNoError;
}

} // namespace

// Scaled add and subtract.
#define PRIM_SCALED_ENTRIES(Op, Sub)                                                                        \
    PrimitiveStatus Op##InPlaceScaled8uC1Impl(const uint8_t* src, int32_t srcStep, uint8_t* srcDst,        \
                                              int32_t srcDstStep, ImageSize size, int32_t scaleFactor)    \
    {                                                                                                       \
        return Scaled8u<Sub>(src, srcStep, srcDst, srcDstStep, size, scaleFactor);                          \
    }                                                                                                       \
    PrimitiveStatus Op##InPlaceScaled8uC3Impl(const uint8_t* src, int32_t srcStep, uint8_t* srcDst,        \
                                              int32_t srcDstStep, ImageSize size, int32_t scaleFactor)    \
    {                                                                                                       \
        return Scaled8uChannels<Sub>(src, srcStep, srcDst, srcDstStep, size, scaleFactor, 3);               \
    }                                                                                                       \
    PrimitiveStatus Op##InPlaceScaled8uC4Impl(const uint8_t* src, int32_t srcStep, uint8_t* srcDst,        \
                                              int32_t srcDstStep, ImageSize size, int32_t scaleFactor)    \
    {                                                                                                       \
        return Scaled8uChannels<Sub>(src, srcStep, srcDst, srcDstStep, size, scaleFactor, 4);               \
    }                                                                                                       \
    PrimitiveStatus Op##InPlaceScaled16uC1Impl(const uint16_t* src, int32_t srcStep, uint16_t* srcDst,     \
                                               int32_t srcDstStep, ImageSize size, int32_t scaleFactor)   \
    {                                                                                                       \
        return Scaled16u<Sub>(src, srcStep, srcDst, srcDstStep, size, scaleFactor);                         \
    }                                                                                                       \
    PrimitiveStatus Op##InPlaceScaled16uC3Impl(const uint16_t* src, int32_t srcStep, uint16_t* srcDst,     \
                                               int32_t srcDstStep, ImageSize size, int32_t scaleFactor)   \
    {                                                                                                       \
        return Scaled16uChannels<Sub>(src, srcStep, srcDst, srcDstStep, size, scaleFactor, 3);              \
    }                                                                                                       \
    PrimitiveStatus Op##InPlaceScaled16uC4Impl(const uint16_t* src, int32_t srcStep, uint16_t* srcDst,     \
                                               int32_t srcDstStep, ImageSize size, int32_t scaleFactor)   \
    {                                                                                                       \
        return Scaled16uChannels<Sub>(src, srcStep, srcDst, srcDstStep, size, scaleFactor, 4);              \
    }                                                                                                       \
    PrimitiveStatus Op##InPlace32fC1Impl(const float* src, int32_t srcStep, float* srcDst,                 \
                                         int32_t srcDstStep, ImageSize size)                               \
    {                                                                                                       \
        return FloatAddSub<Sub>(src, srcStep, srcDst, srcDstStep, size);                                    \
    }                                                                                                       \
    PrimitiveStatus Op##InPlace32fC3Impl(const float* src, int32_t srcStep, float* srcDst,                 \
                                         int32_t srcDstStep, ImageSize size)                               \
    {                                                                                                       \
        return FloatAddSubChannels<Sub>(src, srcStep, srcDst, srcDstStep, size, 3);                         \
    }                                                                                                       \
    PrimitiveStatus Op##InPlace32fC4Impl(const float* src, int32_t srcStep, float* srcDst,                 \
                                         int32_t srcDstStep, ImageSize size)                               \
    {                                                                                                       \
        return FloatAddSubChannels<Sub>(src, srcStep, srcDst, srcDstStep, size, 4);                         \
    }

// Each line defines nine functions: 8-bit, 16-bit and float, each for one, three and four
// channels. Op supplies the start of the name and the second argument becomes the Sub template
// flag. They stand after the unnamed namespace closes, so they have external linkage while the
// workers stay private to this translation unit.
PRIM_SCALED_ENTRIES(Add, false)
PRIM_SCALED_ENTRIES(Sub, true)

// Multiplication.
PrimitiveStatus MulConst32fC1Impl(const float* src, int32_t srcStep, float value, float* dst, int32_t dstStep,
                                  ImageSize size)
{
    // value is a parameter, so its address is never null; only the two image pointers can fail the
    // null test.
    if (PrimitiveStatus st = CheckMul(src, &value, dst, size))
        return st;
    MulImage<1>(src, srcStep, &value, dst, dstStep, size);
    return StatusNoError;
}

PrimitiveStatus MulConst32fC3Impl(const float* src, int32_t srcStep, const float* values, float* dst,
                                  int32_t dstStep, ImageSize size)
{
    if (PrimitiveStatus st = CheckMul(src, values, dst, size))
        return st;
    MulImage<3>(src, srcStep, values, dst, dstStep, size);
    return StatusNoError;
}

PrimitiveStatus MulConst32fC4Impl(const float* src, int32_t srcStep, const float* values, float* dst,
                                  int32_t dstStep, ImageSize size)
{
    if (PrimitiveStatus st = CheckMul(src, values, dst, size))
        return st;
    // The fourth channel is multiplied like the others, so values must hold four constants.
    MulImage<4>(src, srcStep, values, dst, dstStep, size);
    return StatusNoError;
}

PrimitiveStatus MulConstInPlace32fC1Impl(float value, float* srcDst, int32_t srcDstStep, ImageSize size)
{
    if (PrimitiveStatus st = CheckMul(srcDst, &value, srcDst, size))
        return st;
    // Passing one image as both sides with the same step makes each row's source and destination
    // equal, the aliasing case that MulRow accepts for its vector path.
    MulImage<1>(srcDst, srcDstStep, &value, srcDst, srcDstStep, size);
    return StatusNoError;
}

PrimitiveStatus MulConstInPlace32fC3Impl(const float* values, float* srcDst, int32_t srcDstStep, ImageSize size)
{
    if (PrimitiveStatus st = CheckMul(srcDst, values, srcDst, size))
        return st;
    MulImage<3>(srcDst, srcDstStep, values, srcDst, srcDstStep, size);
    return StatusNoError;
}

// Reads only values[0] to values[2], so three constants are enough although the pixels have four
// channels.
PrimitiveStatus MulConstInPlace32fC4KeepAlphaImpl(const float* values, float* srcDst, int32_t srcDstStep,
                                                  ImageSize size)
{
    if (PrimitiveStatus st = CheckMul(srcDst, values, srcDst, size))
        return st;
    // The first argument counts the constants and the flag widens the pixel distance to 4. Using 4
    // without the flag would write the fourth channel.
    MulImage<3, true>(srcDst, srcDstStep, values, srcDst, srcDstStep, size);
    return StatusNoError;
}

// Division in place.
PrimitiveStatus DivConstInPlace32fC1Impl(float value, float* srcDst, int32_t srcDstStep, ImageSize size)
{
    // The checks, including those for a zero divisor and for the step, are those of the two-image
    // version, so a refused call leaves the image unchanged.
    return DivConst32fC1Impl(srcDst, srcDstStep, value, srcDst, srcDstStep, size);
}

PrimitiveStatus DivConstInPlace32fC3Impl(const float* values, float* srcDst, int32_t srcDstStep, ImageSize size)
{
    return DivConst32fC3Impl(srcDst, srcDstStep, values, srcDst, srcDstStep, size);
}

PrimitiveStatus DivConstInPlace32fC4Impl(const float* values, float* srcDst, int32_t srcDstStep, ImageSize size)
{
    // All four channels are divided, so unlike the KeepAlpha multiplication this also changes the
    // fourth, and a zero in values[3] refuses the call.
    return DivConst32fC4Impl(srcDst, srcDstStep, values, srcDst, srcDstStep, size);
}

} // namespace prim::PRIM_VARIANT
