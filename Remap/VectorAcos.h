// Arc cosine of two doubles at once (SSE2), within one unit in the last place of
// the C library's acos over [-1, 1]; NaN outside it and for NaN.
//
// The classic reduction: for |x| <= 0.5, acos x = pi/2 - asin x with asin x =
// x + x r(x^2); above, with z = (1 - |x|)/2 (exact) and s = sqrt z, acos x =
// 2 asin s for x > 0 and pi - 2 asin s for x < 0. r is one rational function
// evaluated for both ranges; when both lanes take the same range only that one
// is finished.
#pragma once

#include <emmintrin.h>

namespace remapvec {

// Lane by lane: ifTrue where mask is all ones, ifFalse where it is zero.
inline __m128d Select(__m128d mask, __m128d ifTrue, __m128d ifFalse)
{
    return _mm_or_pd(_mm_and_pd(mask, ifTrue), _mm_andnot_pd(mask, ifFalse));
}

namespace detail {

// r(z) = z P(z) / Q(z): asin s = s + s r(s^2) for |s| <= 0.5.
inline __m128d AsinRatio(__m128d z)
{
    __m128d p = _mm_set1_pd(3.47933107596021167570e-05);
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(7.91534994289814532176e-04));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(-4.00555345006794114027e-02));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(2.01212532134862925881e-01));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(-3.25565818622400915405e-01));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(1.66666666666666657415e-01));
    p = _mm_mul_pd(p, z);
    __m128d q = _mm_set1_pd(7.70381505559019352791e-02);
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(-6.88283971605453293030e-01));
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(2.02094576023350569471e+00));
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(-2.40339491173441421878e+00));
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(1.0));
    return _mm_div_pd(p, q);
}

inline __m128d PiHalfHi() { return _mm_set1_pd(1.57079632679489655800e+00); }
inline __m128d PiHalfLo() { return _mm_set1_pd(6.12323399573676603587e-17); }

// |x| <= 0.5: pi/2 - (x + x r), pi/2 in two parts.
inline __m128d SmallRange(__m128d x)
{
    const __m128d r = AsinRatio(_mm_mul_pd(x, x));
    return _mm_sub_pd(PiHalfHi(), _mm_sub_pd(x, _mm_sub_pd(PiHalfLo(), _mm_mul_pd(x, r))));
}

// |x| > 0.5 (and |x| > 1, which gives NaN): 2 asin s, or pi - 2 asin s for x < 0.
template <bool kMaybeNegative>
inline __m128d LargeRange(__m128d x, __m128d a)
{
    const __m128d z = _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), a), _mm_set1_pd(0.5));
    const __m128d r = AsinRatio(z);
    const __m128d s = _mm_sqrt_pd(z);
    const __m128d sr = _mm_mul_pd(s, r);
    const __m128d positive = _mm_mul_pd(_mm_set1_pd(2.0), _mm_add_pd(s, sr));
    if (!kMaybeNegative)
        return positive;
    const __m128d isNegative = _mm_cmplt_pd(x, _mm_setzero_pd());
    const int negativeLanes = _mm_movemask_pd(isNegative);
    if (negativeLanes == 0)
        return positive;
    const __m128d negative = _mm_sub_pd(_mm_set1_pd(3.14159265358979311600e+00),
                                        _mm_mul_pd(_mm_set1_pd(2.0), _mm_add_pd(s, _mm_sub_pd(sr, PiHalfLo()))));
    return negativeLanes == 3 ? negative : Select(isNegative, negative, positive);
}

template <bool kMaybeNegative>
inline __m128d Acos(__m128d x)
{
    const __m128d a = kMaybeNegative ? _mm_andnot_pd(_mm_set1_pd(-0.0), x) : x;
    const __m128d big = _mm_cmpgt_pd(a, _mm_set1_pd(0.5)); // false for NaN
    switch (_mm_movemask_pd(big)) {
    case 3:
        return LargeRange<kMaybeNegative>(x, a);
    case 0:
        return SmallRange(x);
    default:
        return Select(big, LargeRange<kMaybeNegative>(x, a), SmallRange(x));
    }
}

} // namespace detail

inline __m128d AcosPd(__m128d x)
{
    return detail::Acos<true>(x);
}

// For x >= 0 (or NaN) only, such as a length: skips the negative range.
inline __m128d AcosNonNegativePd(__m128d x)
{
    return detail::Acos<false>(x);
}

} // namespace remapvec
