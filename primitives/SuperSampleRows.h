// Row passes shared by the super-sampling kernels: vertical sums of source rows
// into the work row (with the per-channel range of the samples read), edge
// padding, horizontal sums in place, and the conversion of a row of sums into
// destination samples. Included by variant sources only.
//
// The plain loops define every result. The vector paths (SSE3 and up) work
// across elements and pixels, never inside one sum, so they give the same
// bytes: each column still adds its rows from the top, each pixel its columns
// from the left, and every product and conversion is the same IEEE operation.
#pragma once

#include "primitives/PixelRows.h"
#include "primitives/SuperSample.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace prim::PRIM_VARIANT {
namespace supersample {

template <typename T>
struct Sample;
template <>
struct Sample<uint8_t>
{
    static constexpr double Lowest = 0.0, Highest = 255.0;
};
template <>
struct Sample<uint16_t>
{
    static constexpr double Lowest = 0.0, Highest = 65535.0;
};
template <>
struct Sample<int16_t>
{
    static constexpr double Lowest = -32768.0, Highest = 32767.0;
};
template <>
struct Sample<float>
{
    static constexpr double Lowest = -std::numeric_limits<double>::infinity();
    static constexpr double Highest = std::numeric_limits<double>::infinity();
};

// Smallest and largest sample of each channel read for one destination row.
// NaN samples take no part; a channel without samples keeps (+inf, -inf).
struct BandRange
{
    float lo[4], hi[4];

    void Reset()
    {
        for (int c = 0; c < 4; ++c) {
            lo[c] = std::numeric_limits<float>::infinity();
            hi[c] = -std::numeric_limits<float>::infinity();
        }
    }
    void Add(int32_t channel, float v)
    {
        lo[channel] = v < lo[channel] ? v : lo[channel];
        hi[channel] = v > hi[channel] ? v : hi[channel];
    }
    // Lane minima and maxima folded in (a lane that saw nothing holds the
    // neutral bound of its side).
    void AddLow(int32_t channel, float v) { lo[channel] = v < lo[channel] ? v : lo[channel]; }
    void AddHigh(int32_t channel, float v) { hi[channel] = v > hi[channel] ? v : hi[channel]; }
};

// ---------------------------------------------------------------------------
// Vertical pass with weights (fractional ratios) and plain float sums (float
// whole ratios). A segment is the lead row (weighted), whole rows, the rest row
// (weighted); a weighted term is the sample widened to double, times the weight
// in double, rounded to float. The segment either starts every entry from 0 or
// goes on from the work row (a run too long for one segment).
template <typename T>
struct RowSegment
{
    const T* lead = nullptr;
    double leadWeight = 0.0;
    const T* const* rows = nullptr;
    int32_t rowCount = 0;
    const T* rest = nullptr;
    double restWeight = 0.0;
    bool goOn = false;
};

inline float Weighted(float v, double w)
{
    return static_cast<float>(static_cast<double>(v) * w);
}

// Entry e, of channel c, of the segment added down its column.
template <typename T>
inline void AddSegmentEntry(const RowSegment<T>& seg, ptrdiff_t e, int32_t c, float* work, BandRange& range)
{
    float s = seg.goOn ? work[e] : 0.0f;
    if (seg.lead) {
        const float v = static_cast<float>(seg.lead[e]);
        range.Add(c, v);
        s += Weighted(v, seg.leadWeight);
    }
    for (int32_t r = 0; r < seg.rowCount; ++r) {
        const float v = static_cast<float>(seg.rows[r][e]);
        range.Add(c, v);
        s += v;
    }
    if (seg.rest) {
        const float v = static_cast<float>(seg.rest[e]);
        range.Add(c, v);
        s += Weighted(v, seg.restWeight);
    }
    work[e] = s;
}

// One segment over `pixels` pixels whose samples lie `stride` apart, the first
// `channels` of each summed (sample c of pixel p is element p x stride + c).
template <typename T>
void AddSegmentPlain(const RowSegment<T>& seg, int32_t pixels, int32_t stride, int32_t channels,
                     float* work, BandRange& range)
{
    for (int32_t p = 0; p < pixels; ++p)
        for (int32_t c = 0; c < channels; ++c)
            AddSegmentEntry(seg, ptrdiff_t(p) * stride + c, c, work, range);
}

// The same over packed elements first .. last - 1 (element e belongs to
// channel e mod channels).
template <typename T>
void AddSegmentElements(const RowSegment<T>& seg, ptrdiff_t first, ptrdiff_t last, int32_t channels,
                        float* work, BandRange& range)
{
    for (ptrdiff_t e = first; e < last; ++e)
        AddSegmentEntry(seg, e, int32_t(e % channels), work, range);
}

#if defined(PRIM_VECTOR_PATHS)
// The vertical passes read several rows side by side; asking for each one's
// data a little ahead keeps them streaming.
inline void PrefetchAhead(const void* p)
{
    _mm_prefetch(static_cast<const char*>(p) + 512, _MM_HINT_T0);
}

inline __m128 Weighted4(__m128 v, __m128d w)
{
    const __m128d lo = _mm_mul_pd(_mm_cvtps_pd(v), w);
    const __m128d hi = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), w);
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// Sixteen bytes of samples per step, as floats, with their range per lane.
struct Lanes8u
{
    using T = uint8_t;
    static constexpr int N = 16;
    struct Range
    {
        __m128i lo = _mm_set1_epi8(char(0xFF)), hi = _mm_setzero_si128();
        void Add(__m128i x)
        {
            lo = _mm_min_epu8(lo, x);
            hi = _mm_max_epu8(hi, x);
        }
        void Lanes(float* los, float* his) const
        {
            alignas(16) uint8_t a[16], b[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(a), lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(b), hi);
            for (int k = 0; k < 16; ++k) {
                los[k] = a[k];
                his[k] = b[k];
            }
        }
    };
    static __m128i Load(const T* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Widen(__m128i x, __m128* f)
    {
        const __m128i z = _mm_setzero_si128();
        const __m128i lo = _mm_unpacklo_epi8(x, z), hi = _mm_unpackhi_epi8(x, z);
        f[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, z));
        f[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, z));
        f[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, z));
        f[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, z));
    }
};

// Sixteen 16-bit samples (two loads) per step.
struct Lanes16u
{
    using T = uint16_t;
    static constexpr int N = 16;
    struct Raw
    {
        __m128i a, b;
    };
    // Kept biased by 0x8000 below SSE4.1, where only signed 16-bit min and max exist.
    struct Range
    {
#if defined(__SSE4_1__)
        __m128i lo0 = _mm_set1_epi16(-1), lo1 = _mm_set1_epi16(-1);
        __m128i hi0 = _mm_setzero_si128(), hi1 = _mm_setzero_si128();
        void Add(const Raw& x)
        {
            lo0 = _mm_min_epu16(lo0, x.a);
            lo1 = _mm_min_epu16(lo1, x.b);
            hi0 = _mm_max_epu16(hi0, x.a);
            hi1 = _mm_max_epu16(hi1, x.b);
        }
        static uint16_t Value(uint16_t v) { return v; }
#else
        __m128i lo0 = _mm_set1_epi16(0x7FFF), lo1 = _mm_set1_epi16(0x7FFF);
        __m128i hi0 = _mm_set1_epi16(-0x8000), hi1 = _mm_set1_epi16(-0x8000);
        void Add(const Raw& x)
        {
            const __m128i bias = _mm_set1_epi16(-0x8000);
            const __m128i a = _mm_xor_si128(x.a, bias), b = _mm_xor_si128(x.b, bias);
            lo0 = _mm_min_epi16(lo0, a);
            lo1 = _mm_min_epi16(lo1, b);
            hi0 = _mm_max_epi16(hi0, a);
            hi1 = _mm_max_epi16(hi1, b);
        }
        static uint16_t Value(uint16_t v) { return uint16_t(v ^ 0x8000u); }
#endif
        void Lanes(float* los, float* his) const
        {
            alignas(16) uint16_t a[16], b[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(a), lo0);
            _mm_store_si128(reinterpret_cast<__m128i*>(a + 8), lo1);
            _mm_store_si128(reinterpret_cast<__m128i*>(b), hi0);
            _mm_store_si128(reinterpret_cast<__m128i*>(b + 8), hi1);
            for (int k = 0; k < 16; ++k) {
                los[k] = Value(a[k]);
                his[k] = Value(b[k]);
            }
        }
    };
    static Raw Load(const T* p)
    {
        return Raw{_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8))};
    }
    static void Widen(const Raw& x, __m128* f)
    {
        const __m128i z = _mm_setzero_si128();
        f[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(x.a, z));
        f[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(x.a, z));
        f[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(x.b, z));
        f[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(x.b, z));
    }
};

// Eight floats (two loads) per step.
struct Lanes32f
{
    using T = float;
    static constexpr int N = 8;
    struct Raw
    {
        __m128 a, b;
    };
    struct Range
    {
        __m128 lo0 = _mm_set1_ps(std::numeric_limits<float>::infinity()), lo1 = lo0;
        __m128 hi0 = _mm_set1_ps(-std::numeric_limits<float>::infinity()), hi1 = hi0;
        // As BandRange::Add: a NaN sample leaves both unchanged.
        void Add(const Raw& x)
        {
            lo0 = _mm_min_ps(x.a, lo0);
            lo1 = _mm_min_ps(x.b, lo1);
            hi0 = _mm_max_ps(x.a, hi0);
            hi1 = _mm_max_ps(x.b, hi1);
        }
        void Lanes(float* los, float* his) const
        {
            _mm_storeu_ps(los, lo0);
            _mm_storeu_ps(los + 4, lo1);
            _mm_storeu_ps(his, hi0);
            _mm_storeu_ps(his + 4, hi1);
        }
    };
    static Raw Load(const T* p) { return Raw{_mm_loadu_ps(p), _mm_loadu_ps(p + 4)}; }
    static void Widen(const Raw& x, __m128* f)
    {
        f[0] = x.a;
        f[1] = x.b;
    }
};

template <typename T>
struct LanesOf;
template <>
struct LanesOf<uint8_t>
{
    using type = Lanes8u;
};
template <>
struct LanesOf<uint16_t>
{
    using type = Lanes16u;
};
template <>
struct LanesOf<float>
{
    using type = Lanes32f;
};

// N elements from k: every entry of the segment added down the column.
template <class L>
__attribute__((always_inline)) inline void SegmentStep(const RowSegment<typename L::T>& seg, ptrdiff_t k,
                                                       float* work, typename L::Range& range,
                                                       __m128d leadW, __m128d restW)
{
    constexpr int V = L::N / 4;
    __m128 acc[V], f[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
        acc[v] = seg.goOn ? _mm_loadu_ps(work + k + 4 * v) : _mm_setzero_ps();
    if (seg.lead) {
        PrefetchAhead(seg.lead + k);
        const auto x = L::Load(seg.lead + k);
        range.Add(x);
        L::Widen(x, f);
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v)
            acc[v] = _mm_add_ps(acc[v], Weighted4(f[v], leadW));
    }
    for (int32_t r = 0; r < seg.rowCount; ++r) {
        PrefetchAhead(seg.rows[r] + k);
        const auto x = L::Load(seg.rows[r] + k);
        range.Add(x);
        L::Widen(x, f);
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v)
            acc[v] = _mm_add_ps(acc[v], f[v]);
    }
    if (seg.rest) {
        PrefetchAhead(seg.rest + k);
        const auto x = L::Load(seg.rest + k);
        range.Add(x);
        L::Widen(x, f);
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v)
            acc[v] = _mm_add_ps(acc[v], Weighted4(f[v], restW));
    }
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
        _mm_storeu_ps(work + k + 4 * v, acc[v]);
}

// Folds lane ranges into channels: lane k of the register kept for steps
// starting at element offset `offset` (mod channels) belongs to channel
// (offset + k) mod channels.
template <class L>
inline void FoldRange(const typename L::Range& r, int32_t offset, int32_t channels, BandRange& range)
{
    float lo[16], hi[16];
    r.Lanes(lo, hi);
    for (int k = 0; k < L::N; ++k) {
        const int32_t c = (offset + k) % channels;
        range.AddLow(c, lo[k]);
        range.AddHigh(c, hi[k]);
    }
}

// Contiguous elements 0 .. count - 1. Three channels keep three lane ranges,
// one for each phase of the steps against the pixels.
template <class L>
void AddSegmentVector(const RowSegment<typename L::T>& seg, ptrdiff_t count, int32_t channels,
                      float* work, BandRange& range)
{
    constexpr ptrdiff_t N = L::N;
    const __m128d leadW = _mm_set1_pd(seg.leadWeight), restW = _mm_set1_pd(seg.restWeight);
    typename L::Range r0, r1, r2;
    ptrdiff_t k = 0;
    if (channels == 3) {
        for (; k + 3 * N <= count; k += 3 * N) {
            SegmentStep<L>(seg, k, work, r0, leadW, restW);
            SegmentStep<L>(seg, k + N, work, r1, leadW, restW);
            SegmentStep<L>(seg, k + 2 * N, work, r2, leadW, restW);
        }
        if (k + N <= count) {
            SegmentStep<L>(seg, k, work, r0, leadW, restW);
            k += N;
        }
        if (k + N <= count) {
            SegmentStep<L>(seg, k, work, r1, leadW, restW);
            k += N;
        }
        FoldRange<L>(r0, 0, 3, range);
        FoldRange<L>(r1, int32_t(N % 3), 3, range);
        FoldRange<L>(r2, int32_t((2 * N) % 3), 3, range);
    } else {
        for (; k + N <= count; k += N)
            SegmentStep<L>(seg, k, work, r0, leadW, restW);
        FoldRange<L>(r0, 0, channels, range);
    }
    AddSegmentElements(seg, k, count, channels, work, range);
}

// Each entry of the segment one pass over the work row: one stream from memory
// at a time is what the processor's prefetchers follow best.
template <class L>
void AddSegmentByRow(const RowSegment<typename L::T>& seg, ptrdiff_t count, int32_t channels,
                     float* work, BandRange& range)
{
    using T = typename L::T;
    RowSegment<T> pass;
    pass.goOn = seg.goOn;
    if (seg.lead) {
        pass.lead = seg.lead;
        pass.leadWeight = seg.leadWeight;
        AddSegmentVector<L>(pass, count, channels, work, range);
        pass.lead = nullptr;
        pass.goOn = true;
    }
    pass.rowCount = 1;
    for (int32_t r = 0; r < seg.rowCount; ++r) {
        pass.rows = seg.rows + r;
        AddSegmentVector<L>(pass, count, channels, work, range);
        pass.goOn = true;
    }
    if (seg.rest) {
        pass.rowCount = 0;
        pass.rest = seg.rest;
        pass.restWeight = seg.restWeight;
        AddSegmentVector<L>(pass, count, channels, work, range);
    }
}
#endif

// One segment over `pixels` pixels.
template <typename T>
void AddSegment(const RowSegment<T>& seg, int32_t pixels, int32_t stride, int32_t channels,
                float* work, BandRange& range)
{
#if defined(PRIM_VECTOR_PATHS)
    if constexpr (!std::is_same_v<T, int16_t>) {
        if (stride == channels) {
            AddSegmentByRow<typename LanesOf<T>::type>(seg, ptrdiff_t(pixels) * channels, channels,
                                                       work, range);
            return;
        }
    }
#endif
    AddSegmentPlain(seg, pixels, stride, channels, work, range);
}

// Adds a run into the work row: `lead` (may be null) weighted, padded rows
// first .. first + count - 1 (rowAt(p) gives padded row p) whole, `rest` (may
// be null) weighted, in that order, every entry starting from 0. Long runs go
// in segments of a few rows.
template <typename T, class RowSource>
void AddRun(const T* lead, double leadWeight, int64_t first, int32_t count, RowSource&& rowAt,
            const T* rest, double restWeight, int32_t pixels, int32_t stride, int32_t channels,
            float* work, BandRange& range)
{
    constexpr int32_t Group = 8;
    const T* rows[Group];
    int32_t done = 0;
    bool start = true;
    do {
        RowSegment<T> seg;
        seg.goOn = !start;
        if (start) {
            seg.lead = lead;
            seg.leadWeight = leadWeight;
        }
        const int32_t n = count - done < Group ? count - done : Group;
        for (int32_t k = 0; k < n; ++k)
            rows[k] = rowAt(first + done + k);
        seg.rows = rows;
        seg.rowCount = n;
        done += n;
        if (done == count) {
            seg.rest = rest;
            seg.restWeight = restWeight;
        }
        AddSegment(seg, pixels, stride, channels, work, range);
        start = false;
    } while (done < count);
}

// ---------------------------------------------------------------------------
// Padding: `width` pixels become padLeft + width + padRight, the new pixels
// copies of the first and last one; `channels` entries of each pixel move.
template <typename E>
void PadRow(E* work, int32_t width, int32_t padLeft, int32_t padRight, int32_t stride, int32_t channels)
{
    if (padLeft > 0) {
        // Last pixel first, so that none is overwritten before it has moved.
        for (int32_t p = width - 1; p >= 0; --p)
            for (int32_t c = 0; c < channels; ++c)
                work[ptrdiff_t(p + padLeft) * stride + c] = work[ptrdiff_t(p) * stride + c];
        for (int32_t p = 1; p < padLeft; ++p)
            for (int32_t c = 0; c < channels; ++c)
                work[ptrdiff_t(p) * stride + c] = work[c];
    }
    const int32_t end = padLeft + width;
    for (int32_t p = end; p < end + padRight; ++p)
        for (int32_t c = 0; c < channels; ++c)
            work[ptrdiff_t(p) * stride + c] = work[ptrdiff_t(p - 1) * stride + c];
}

// ---------------------------------------------------------------------------
// Horizontal pass of the fractional kernels, in place: pixel j of the work row
// becomes the weighted sum of column run j (from 0: lead, whole entries, rest).
// Runs come from `next(j)`; `padded` is the padded row's length in pixels.
template <class NextRun>
void FractionalAcrossPlain(float* work, int32_t dstWidth, int32_t stride, int32_t channels,
                           NextRun&& next)
{
    for (int32_t j = 0; j < dstWidth; ++j) {
        const SuperSampleRun run = next(j);
        float s[4];
        for (int32_t c = 0; c < channels; ++c) {
            float t = 0.0f;
            if (run.lead > 0.0)
                t += Weighted(work[ptrdiff_t(run.firstFull - 1) * stride + c], run.lead);
            for (int32_t q = run.firstFull; q < run.firstFull + run.count; ++q)
                t += work[ptrdiff_t(q) * stride + c];
            if (run.rest > 0.0)
                t += Weighted(work[ptrdiff_t(run.firstFull + run.count) * stride + c], run.rest);
            s[c] = t;
        }
        for (int32_t c = 0; c < channels; ++c)
            work[ptrdiff_t(j) * stride + c] = s[c];
    }
}

#if defined(PRIM_VECTOR_PATHS)
// Three floats of a pixel without touching the fourth.
inline __m128 LoadPixel3(const float* p)
{
    const __m128 ab = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return _mm_movelh_ps(ab, _mm_load_ss(p + 2));
}
inline void StorePixel3(float* p, __m128 v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}
inline __m128i LoadPixel3(const int32_t* p)
{
    const __m128i ab = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_unpacklo_epi64(ab, _mm_cvtsi32_si128(p[2]));
}
inline void StorePixel3(int32_t* p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    p[2] = _mm_cvtsi128_si32(_mm_unpackhi_epi64(v, v));
}

// One pixel of C channels (3 or 4) from entry index q of a packed row whose
// length is `padded` pixels: a full 16-byte load wherever it stays inside.
template <int C>
inline __m128 PixelAt(const float* work, int32_t q, int32_t padded)
{
    if constexpr (C == 4)
        return _mm_loadu_ps(work + ptrdiff_t(q) * 4);
    else
        return q + 1 < padded ? _mm_loadu_ps(work + ptrdiff_t(q) * 3) : LoadPixel3(work + ptrdiff_t(q) * 3);
}
template <int C>
inline __m128i PixelAt(const int32_t* work, int32_t q, int32_t padded)
{
    if constexpr (C == 4)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + ptrdiff_t(q) * 4));
    else
        return q + 1 < padded ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + ptrdiff_t(q) * 3))
                              : LoadPixel3(work + ptrdiff_t(q) * 3);
}

// `spare`: the entry after each pixel may be overwritten (every run from the
// next pixel on starts two or more pixels further, as with inverse factors of
// 2 or more), so that a pixel is stored whole.
template <int C, class NextRun>
void FractionalAcrossVector(float* work, int32_t dstWidth, int32_t padded, bool spare, NextRun&& next)
{
    for (int32_t j = 0; j < dstWidth; ++j) {
        const SuperSampleRun run = next(j);
        const int32_t end = run.firstFull + run.count;
        __m128 t = _mm_setzero_ps();
        if (C == 4 || end + 1 < padded) {
            // Every 16-byte load stays inside the padded row.
            if (run.lead > 0.0)
                t = _mm_add_ps(t, Weighted4(_mm_loadu_ps(work + ptrdiff_t(run.firstFull - 1) * C),
                                            _mm_set1_pd(run.lead)));
            for (int32_t q = run.firstFull; q < end; ++q)
                t = _mm_add_ps(t, _mm_loadu_ps(work + ptrdiff_t(q) * C));
            if (run.rest > 0.0)
                t = _mm_add_ps(t, Weighted4(_mm_loadu_ps(work + ptrdiff_t(end) * C), _mm_set1_pd(run.rest)));
        } else {
            if (run.lead > 0.0)
                t = _mm_add_ps(t, Weighted4(PixelAt<C>(work, run.firstFull - 1, padded), _mm_set1_pd(run.lead)));
            for (int32_t q = run.firstFull; q < end; ++q)
                t = _mm_add_ps(t, PixelAt<C>(work, q, padded));
            if (run.rest > 0.0)
                t = _mm_add_ps(t, Weighted4(PixelAt<C>(work, end, padded), _mm_set1_pd(run.rest)));
        }
        if (C == 4 || spare)
            _mm_storeu_ps(work + ptrdiff_t(j) * C, t);
        else
            StorePixel3(work + ptrdiff_t(j) * 3, t);
    }
}
#endif

template <class NextRun>
void FractionalAcross(float* work, int32_t dstWidth, int32_t padded, int32_t stride, int32_t channels,
                      double invXFactor, NextRun&& next)
{
#if defined(PRIM_VECTOR_PATHS)
    if (channels == 4 && stride == 4)
        return FractionalAcrossVector<4>(work, dstWidth, padded, true, next);
    if (channels == 3 && stride == 3)
        return FractionalAcrossVector<3>(work, dstWidth, padded, invXFactor >= 2.0, next);
#endif
    (void)padded;
    (void)invXFactor;
    FractionalAcrossPlain(work, dstWidth, stride, channels, next);
}

// ---------------------------------------------------------------------------
// Horizontal pass of the whole-ratio kernels, in place: pixel j becomes the
// sum of pixels j x ratio .. j x ratio + ratio - 1, from 0 and from the left
// (float), exactly (int32, which the caller keeps from overflowing).
template <typename E>
void BlockSumsPlain(E* work, int32_t dstWidth, int32_t ratio, int32_t stride, int32_t channels)
{
    for (int32_t j = 0; j < dstWidth; ++j) {
        E s[4];
        const ptrdiff_t first = ptrdiff_t(j) * ratio;
        for (int32_t c = 0; c < channels; ++c) {
            E t = E(0);
            for (int32_t k = 0; k < ratio; ++k)
                t += work[(first + k) * stride + c];
            s[c] = t;
        }
        for (int32_t c = 0; c < channels; ++c)
            work[ptrdiff_t(j) * stride + c] = s[c];
    }
}

#if defined(PRIM_VECTOR_PATHS)
inline __m128 Add4(__m128 a, __m128 b)
{
    return _mm_add_ps(a, b);
}
inline __m128i Add4(__m128i a, __m128i b)
{
    return _mm_add_epi32(a, b);
}
template <typename E>
struct Vec4;
template <>
struct Vec4<float>
{
    using type = __m128;
    static __m128 Zero() { return _mm_setzero_ps(); }
    static __m128 Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, __m128 v) { _mm_storeu_ps(p, v); }
    static __m128 AsFloat(__m128 v) { return v; }
    static __m128 FromFloat(__m128 v) { return v; }
};
template <>
struct Vec4<int32_t>
{
    using type = __m128i;
    static __m128i Zero() { return _mm_setzero_si128(); }
    static __m128i Load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static __m128 AsFloat(__m128i v) { return _mm_castsi128_ps(v); }
    static __m128i FromFloat(__m128 v) { return _mm_castps_si128(v); }
};

template <typename E, int C>
void BlockSumsPixels(E* work, int32_t dstWidth, int32_t ratio)
{
    using V = Vec4<E>;
    const int32_t padded = dstWidth * ratio;
    for (int32_t j = 0; j < dstWidth; ++j) {
        auto t = V::Zero();
        const int32_t first = j * ratio;
        if (C == 4 || j + 1 < dstWidth) {
            for (int32_t k = 0; k < ratio; ++k)
                t = Add4(t, V::Load(work + ptrdiff_t(first + k) * C));
        } else {
            for (int32_t k = 0; k < ratio; ++k)
                t = Add4(t, PixelAt<C>(work, first + k, padded));
        }
        // With blocks of two or more pixels, the entry after pixel j belongs
        // to a pixel already summed, so the pixel may be stored whole.
        if (C == 4 || ratio >= 2)
            V::Store(work + ptrdiff_t(j) * C, t);
        else
            StorePixel3(work + ptrdiff_t(j) * 3, t);
    }
}

// One channel: four destination pixels a step, their blocks transposed into
// lanes, columns still added from the left.
template <typename E>
int32_t BlockSumsSingle(E* work, int32_t dstWidth, int32_t ratio)
{
    using V = Vec4<E>;
    int32_t j = 0;
    if (ratio == 2) {
        for (; j + 4 <= dstWidth; j += 4) {
            const __m128 a = V::AsFloat(V::Load(work + 2 * j)), b = V::AsFloat(V::Load(work + 2 * j + 4));
            const auto even = V::FromFloat(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            const auto odd = V::FromFloat(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            V::Store(work + j, Add4(Add4(V::Zero(), even), odd));
        }
    } else if (ratio % 4 == 0) {
        for (; j + 4 <= dstWidth; j += 4) {
            auto t = V::Zero();
            const ptrdiff_t base = ptrdiff_t(j) * ratio;
            for (int32_t g = 0; g < ratio; g += 4) {
                __m128 r0 = V::AsFloat(V::Load(work + base + g));
                __m128 r1 = V::AsFloat(V::Load(work + base + ratio + g));
                __m128 r2 = V::AsFloat(V::Load(work + base + 2 * ratio + g));
                __m128 r3 = V::AsFloat(V::Load(work + base + 3 * ratio + g));
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                t = Add4(t, V::FromFloat(r0));
                t = Add4(t, V::FromFloat(r1));
                t = Add4(t, V::FromFloat(r2));
                t = Add4(t, V::FromFloat(r3));
            }
            V::Store(work + j, t);
        }
    }
    return j;
}
#endif

template <typename E>
void BlockSums(E* work, int32_t dstWidth, int32_t ratio, int32_t stride, int32_t channels)
{
#if defined(PRIM_VECTOR_PATHS)
    if (channels == 4 && stride == 4)
        return BlockSumsPixels<E, 4>(work, dstWidth, ratio);
    if (channels == 3 && stride == 3)
        return BlockSumsPixels<E, 3>(work, dstWidth, ratio);
    if (channels == 1 && stride == 1) {
        // Pixel j is written after blocks 0 .. j - 1 are done and reads only
        // from j x ratio on, so the rest may go on in the plain loop.
        const int32_t done = BlockSumsSingle(work, dstWidth, ratio);
        for (int32_t j = done; j < dstWidth; ++j) {
            E t = E(0);
            for (int32_t k = 0; k < ratio; ++k)
                t += work[ptrdiff_t(j) * ratio + k];
            work[j] = t;
        }
        return;
    }
#endif
    BlockSumsPlain(work, dstWidth, ratio, stride, channels);
}

// ---------------------------------------------------------------------------
// Conversion of a row of sums: v = sum x areaFactor in double; 8u and 16u add
// 0.5 and truncate, 16s rounds halves away from zero, 32f rounds to float; the
// value is first kept within [lo, hi] of its channel (the band's sample range,
// or the type's range), so that no result wraps or leaves its samples' range.
template <typename T, typename S>
inline T ConvertOne(S sum, double area, double lo, double hi)
{
    double v = static_cast<double>(sum) * area;
    if constexpr (std::is_same_v<T, int16_t>)
        v = v > 0.0 ? v + 0.5 : v - 0.5;
    else if constexpr (!std::is_same_v<T, float>)
        v += 0.5;
    v = lo > v ? lo : v;
    v = hi < v ? hi : v;
    if constexpr (std::is_same_v<T, float>)
        return static_cast<float>(v);
    else
        return static_cast<T>(static_cast<int32_t>(v));
}

// Per-channel bounds of one row, and the same laid out for twelve packed
// elements (a whole number of pixels of one, three or four channels).
struct RowBounds
{
    double lo[4], hi[4];
    alignas(16) double lo12[12];
    alignas(16) double hi12[12];

    void Set(int32_t channels, const double* los, const double* his)
    {
        for (int32_t c = 0; c < channels; ++c) {
            lo[c] = los[c];
            hi[c] = his[c];
        }
        for (int k = 0; k < 12; ++k) {
            lo12[k] = lo[k % channels];
            hi12[k] = hi[k % channels];
        }
    }
};

template <typename T>
RowBounds TypeBounds(int32_t channels)
{
    const double lo[4] = {Sample<T>::Lowest, Sample<T>::Lowest, Sample<T>::Lowest, Sample<T>::Lowest};
    const double hi[4] = {Sample<T>::Highest, Sample<T>::Highest, Sample<T>::Highest, Sample<T>::Highest};
    RowBounds b;
    b.Set(channels, lo, hi);
    return b;
}

// The band's range within the type's.
template <typename T>
RowBounds BandBounds(const BandRange& range, int32_t channels)
{
    double lo[4], hi[4];
    for (int32_t c = 0; c < channels; ++c) {
        lo[c] = range.lo[c] > Sample<T>::Lowest ? double(range.lo[c]) : Sample<T>::Lowest;
        hi[c] = range.hi[c] < Sample<T>::Highest ? double(range.hi[c]) : Sample<T>::Highest;
    }
    RowBounds b;
    b.Set(channels, lo, hi);
    return b;
}

#if defined(PRIM_VECTOR_PATHS)
inline __m128d SumsToDouble(const float* p)
{
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline __m128d SumsToDouble(const int32_t* p)
{
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Twelve packed sums from `p`: six pairs of doubles, scaled, rounded and kept
// within their lanes' bounds.
template <typename T, typename S>
__attribute__((always_inline)) inline void ScaleTwelve(const S* p, const RowBounds& b, __m128d area,
                                                       __m128d* v)
{
    const __m128d half = _mm_set1_pd(0.5);
#pragma GCC unroll 6
    for (int k = 0; k < 6; ++k) {
        __m128d x = _mm_mul_pd(SumsToDouble(p + 2 * k), area);
        if constexpr (!std::is_same_v<T, float>)
            x = _mm_add_pd(x, half);
        x = _mm_max_pd(_mm_load_pd(b.lo12 + 2 * k), x);
        v[k] = _mm_min_pd(_mm_load_pd(b.hi12 + 2 * k), x);
    }
}

template <typename T, typename S>
ptrdiff_t ConvertVector(const S* sums, T* out, ptrdiff_t count, double area, const RowBounds& b)
{
    const __m128d a = _mm_set1_pd(area);
    ptrdiff_t e = 0;
    for (; e + 12 <= count; e += 12) {
        __m128d v[6];
        ScaleTwelve<T>(sums + e, b, a, v);
        if constexpr (std::is_same_v<T, float>) {
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k)
                _mm_storeu_ps(out + e + 4 * k,
                              _mm_movelh_ps(_mm_cvtpd_ps(v[2 * k]), _mm_cvtpd_ps(v[2 * k + 1])));
        } else {
            __m128i q[3];
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k)
                q[k] = _mm_unpacklo_epi64(_mm_cvttpd_epi32(v[2 * k]), _mm_cvttpd_epi32(v[2 * k + 1]));
            if constexpr (std::is_same_v<T, uint8_t>) {
                const __m128i w01 = _mm_packs_epi32(q[0], q[1]);
                const __m128i w2 = _mm_packs_epi32(q[2], q[2]);
                const __m128i bytes = _mm_packus_epi16(w01, w2);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + e), bytes);
                const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8));
                std::memcpy(out + e + 8, &last, 4);
            } else {
                // Values 0 .. 65535 (kept within the bounds above).
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + e), PackU32ToU16(q[0], q[1]));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + e + 8), PackU32ToU16(q[2], q[2]));
            }
        }
    }
    return e;
}
#endif

// Converts `pixels` pixels of sums (stride entries apart, `channels` used) into
// a destination row whose pixels lie `stride` samples apart.
template <typename T, typename S>
void ConvertRow(const S* sums, T* out, int32_t pixels, int32_t stride, int32_t channels, double area,
                const RowBounds& b)
{
#if defined(PRIM_VECTOR_PATHS)
    if constexpr (!std::is_same_v<T, int16_t>) {
        if (stride == channels) {
            const ptrdiff_t count = ptrdiff_t(pixels) * channels;
            const ptrdiff_t done = ConvertVector(sums, out, count, area, b);
            // done is a multiple of 12, so element e's channel is e mod channels.
            for (ptrdiff_t e = done; e < count; ++e) {
                const int32_t c = int32_t(e % channels);
                out[e] = ConvertOne<T>(sums[e], area, b.lo[c], b.hi[c]);
            }
            return;
        }
    }
#endif
    for (int32_t p = 0; p < pixels; ++p)
        for (int32_t c = 0; c < channels; ++c) {
            const ptrdiff_t e = ptrdiff_t(p) * stride + c;
            out[e] = ConvertOne<T>(sums[e], area, b.lo[c], b.hi[c]);
        }
}

} // namespace supersample
} // namespace prim::PRIM_VARIANT
