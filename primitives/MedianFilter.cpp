// Median filter of signed 16-bit planes over a cross: 3 x 3 (five values) or
// 5 x 5 (nine values). A median is one value whatever the method, so the
// vector path takes it with min/max networks eight pixels at a time and the
// plain loop finishes each row. Reads outside the region (one or two pixels
// along the cross) are the caller's guarantee.
#include "primitives/Filters16s.h"

#include <algorithm>
#include <cstddef>

namespace prim::PRIM_VARIANT {
namespace {

template <typename V, class Min, class Max>
inline V Median3(V a, V b, V c, Min mn, Max mx)
{
    return mx(mn(a, b), mn(mx(a, b), c));
}

// Median of five: the second and third smallest of four values are the larger
// pair minimum and the smaller pair maximum; the fifth value then picks among
// them.
template <typename V, class Min, class Max>
inline V Median5(V p0, V p1, V p2, V p3, V centre, Min mn, Max mx)
{
    const V second = mx(mn(p0, p1), mn(p2, p3));
    const V third = mn(mx(p0, p1), mx(p2, p3));
    return Median3(second, third, centre, mn, mx);
}

// Median of nine in three triples: each sorted, then the median of the largest
// minimum, the median middle and the smallest maximum.
template <typename V, class Min, class Max>
inline V Median9(const V (&v)[9], Min mn, Max mx)
{
    V lo[3], mid[3], hi[3];
    for (int t = 0; t < 3; ++t) {
        const V a = v[3 * t], b = v[3 * t + 1], c = v[3 * t + 2];
        lo[t] = mn(mn(a, b), c);
        hi[t] = mx(mx(a, b), c);
        mid[t] = Median3(a, b, c, mn, mx);
    }
    return Median3(mx(mx(lo[0], lo[1]), lo[2]), Median3(mid[0], mid[1], mid[2], mn, mx),
                   mn(mn(hi[0], hi[1]), hi[2]), mn, mx);
}

const auto vmin = [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); };
const auto vmax = [](__m128i a, __m128i b) { return _mm_max_epi16(a, b); };

inline __m128i Load8(const int16_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void MedianRow33(const int16_t* s, ptrdiff_t S, int16_t* d, int32_t width)
{
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i m = Median5(Load8(s + x - S), Load8(s + x - 1), Load8(s + x + 1), Load8(s + x + S),
                                  Load8(s + x), vmin, vmax);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), m);
    }
    const auto smin = [](int32_t a, int32_t b) { return std::min(a, b); };
    const auto smax = [](int32_t a, int32_t b) { return std::max(a, b); };
    for (; x < width; ++x)
        d[x] = int16_t(Median5<int32_t>(s[x - S], s[x - 1], s[x + 1], s[x + S], s[x], smin, smax));
}

void MedianRow55(const int16_t* s, ptrdiff_t S, int16_t* d, int32_t width)
{
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i v[9] = {Load8(s + x - 2 * S), Load8(s + x - S),     Load8(s + x - 2),
                              Load8(s + x - 1),     Load8(s + x + S),     Load8(s + x + 2 * S),
                              Load8(s + x),         Load8(s + x + 1),     Load8(s + x + 2)};
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Median9(v, vmin, vmax));
    }
    // One pixel at a time, by sorted triples.
    for (; x < width; ++x) {
        int32_t v[9] = {s[x - 2 * S], s[x - S], s[x - 2], s[x - 1], s[x + S], s[x + 2 * S], s[x], s[x + 1], s[x + 2]};
        Sort3(v, 0);
        Sort3(v, 3);
        Sort3(v, 6);
        d[x] = int16_t(MedianOf9(v));
    }
}

} // namespace

void Sort3(int32_t* values, int32_t offset)
{
    int32_t* v = values + offset;
    const int32_t a = v[0], b = v[1], c = v[2];
    const int32_t lo = std::min(std::min(a, b), c), hi = std::max(std::max(a, b), c);
    v[1] = std::max(std::min(a, b), std::min(std::max(a, b), c));
    v[0] = lo;
    v[2] = hi;
}

int32_t MedianOf9(const int32_t* v)
{
    const auto mn = [](int32_t a, int32_t b) { return std::min(a, b); };
    const auto mx = [](int32_t a, int32_t b) { return std::max(a, b); };
    return Median3(std::max(std::max(v[0], v[3]), v[6]), Median3(v[1], v[4], v[7], mn, mx),
                   std::min(std::min(v[2], v[5]), v[8]), mn, mx);
}

PrimitiveStatus MedianFilter16sC1Impl(const int16_t* src, int32_t srcStep, int16_t* dst, int32_t dstStep,
                                      ImageSize size, int32_t mask)
{
    if (!src || !dst)
        return StatusNullPointerError;
    if (size.width < 1 || size.height < 1)
        return StatusSizeError;
    if (srcStep < 1 || dstStep < 1)
        return StatusStepError;
    if (mask != 33 && mask != 55)
        return StatusMaskSizeError;
    const ptrdiff_t S = srcStep >> 1, D = dstStep >> 1;
    for (int32_t y = 0; y < size.height; ++y) {
        if (mask == 33)
            MedianRow33(src + y * S, S, dst + y * D, size.width);
        else
            MedianRow55(src + y * S, S, dst + y * D, size.width);
    }
    return StatusNoError;
}

} // namespace prim::PRIM_VARIANT
