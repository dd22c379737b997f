// A thumbnail's area reduction fed row by row. ResizePixels reduces a whole
// picture in bands, one call of the primitives' super-sampling each; the
// reducer takes each call's footprint and runs from the primitives
// (SuperSampleFootprint.h) and restates the rest of its arithmetic
// (ResizeSetup's factors and destination rows, the kernels' order of
// addition, ConvertOne's rounding and range bounds) operation for operation,
// so that the doubles and floats it computes are the very ones the whole
// picture's call computes: both give the same bytes, at every depth.
#include "imagekit/RowReducer.h"

#include "imagekit/PixelResize.h"
#include "imagekit/ResizeBands.h"
#include "primitives/SuperSampleFootprint.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imagekit
{
namespace
{
// The primitives' runs through the padded grid, walked as their kernels walk
// them.
using Run = prim::SuperSampleRun;
using RunWalk = prim::SuperSampleRunWalk;

// One direction of a call's footprint (prim::SuperSampleGeometry).
struct Axis
{
    int32_t first = 0;       // first source entry taken (may be negative)
    double coverFrac = 0.0;  // coverage of that entry handed to the fractional runs
    int32_t ratio = 0;       // whole part of the inverse factor
    int32_t before = 0;      // copies of the first entry before it
    int32_t real = 0;        // real source entries read
    int32_t padded = 0;      // padded entries: copies and real ones
};

// The call ResizePixels makes for destination rows [top, end) of a
// width x height to cols x rows reduction, handing it source rows
// [first, first + count).
struct BandCall
{
    int top = 0, end = 0;
    int64_t first = 0;
    bool integerRatio = false;
    double invX = 0.0, invY = 0.0, area = 0.0;
    Axis x, y;
};

// The set-up's and the dispatch's arithmetic for that call:
// GFL_ERROR_NO_MEMORY for a reduction the resampler cannot count (its
// StatusSizeError), GFL_ERROR_BAD_PARAMETERS for a call that would not write
// exactly its rows.
GflError PlanCall(int width, int height, int cols, int rows, int top, int end, int first, int count, BandCall* call)
{
    // ResizePixels's call and ResizeSetup.
    const BandFactors f(width, height, cols, rows, first);
    const double xFactor = f.x, yFactor = f.y, xShift = 0.0, yShift = f.yShift;
    const double invX = 1.0 / xFactor, invY = 1.0 / yFactor;
    const double xOffset = 0.0 - xShift / xFactor, yOffset = 0.0 - yShift / yFactor;
    const double left = 0 * xFactor + xShift, right = width * xFactor + xShift;
    const double upper = 0 * yFactor + yShift, lower = count * yFactor + yShift;
    const double roiLeft = 0, roiRight = double(0) + cols, roiTop = top, roiBottom = double(top) + (end - top);
    const double mappedLeft = std::min(std::max(left, roiLeft), roiRight);
    const double mappedRight = std::max(std::min(right, roiRight), roiLeft);
    const double mappedTop = std::min(std::max(upper, roiTop), roiBottom);
    const double mappedBottom = std::max(std::min(lower, roiBottom), roiTop);
    if (int64_t(mappedLeft + 0.4999999999) != 0 || int64_t(mappedRight + 0.5000000001) != cols ||
        int64_t(mappedTop + 0.4999999999) != top || int64_t(mappedBottom + 0.5000000001) != end)
        return GFL_ERROR_BAD_PARAMETERS;

    // The footprint, as the dispatch takes it.
    const prim::SuperSampleGeometry g = prim::SuperSampleFootprint(
        ImageSize{width, count}, 0, top, cols, end - top, invX, invY, xOffset, yOffset);
    if (!g.valid)
        return GFL_ERROR_NO_MEMORY;
    call->integerRatio = g.integerRatio;
    call->x = Axis{g.firstColumn, g.coverFracX, g.xRatio, g.leftCount, g.srcColumns, g.paddedColumns};
    call->y = Axis{g.firstRow, g.coverFracY, g.yRatio, g.topCount, g.srcRows, g.paddedRows};
    call->top = top;
    call->end = end;
    call->first = first;
    call->invX = invX;
    call->invY = invY;
    call->area = xFactor * yFactor;
    return GFL_NO_ERROR;
}

// Sample limits (Sample<T> of the primitives).
template <typename T> constexpr double Lowest()
{
    return std::is_same_v<T, float> ? -std::numeric_limits<double>::infinity() : 0.0;
}
template <typename T> constexpr double Highest()
{
    return std::is_same_v<T, float> ? std::numeric_limits<double>::infinity()
                                    : double(std::numeric_limits<T>::max());
}

// A weighted term: the sample widened to double, times the weight, rounded
// to float.
inline float Weighted(float v, double w)
{
    return static_cast<float>(static_cast<double>(v) * w);
}

// A sum made a sample: scaled in double, 0.5 added for integers, kept within
// [lo, hi], truncated (ConvertOne).
template <typename T, typename S> T Convert(S sum, double area, double lo, double hi)
{
    double v = static_cast<double>(sum) * area;
    if constexpr (!std::is_same_v<T, float>)
        v += 0.5;
    v = lo > v ? lo : v;
    v = hi < v ? hi : v;
    if constexpr (std::is_same_v<T, float>)
        return static_cast<float>(v);
    else
        return static_cast<T>(static_cast<int32_t>(v));
}

#if defined(__SSE2__)
// Vector forms of the row passes below, over whole vectors of samples; they
// give the same bytes as the plain loops (one IEEE operation per sample, in
// the same order), which finish the row.

// Vectors of 16 bytes of samples, widened to floats four at a time.
inline void Widen(const uint8_t* p, __m128* f)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_unpacklo_epi8(x, z), hi = _mm_unpackhi_epi8(x, z);
    f[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, z));
    f[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, z));
    f[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, z));
    f[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, z));
}
inline void Widen(const uint16_t* p, __m128* f)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    f[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(x, z));
    f[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(x, z));
}
inline void Widen(const float* p, __m128* f)
{
    f[0] = _mm_loadu_ps(p);
}

inline __m128 Weighted4(__m128 v, __m128d w)
{
    const __m128d lo = _mm_mul_pd(_mm_cvtps_pd(v), w);
    const __m128d hi = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), w);
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// AddInto over whole vectors; the elements done.
template <typename T>
size_t AddVectors(const T* row, size_t count, float* sums, bool first, bool weighted, double w)
{
    constexpr size_t N = 16 / sizeof(T), V = N / 4;
    const __m128d wd = _mm_set1_pd(w);
    size_t e = 0;
    for (; e + N <= count; e += N)
    {
        __m128 f[4];
        Widen(row + e, f);
        for (size_t v = 0; v < V; ++v)
        {
            const __m128 s = first ? _mm_setzero_ps() : _mm_loadu_ps(sums + e + 4 * v);
            _mm_storeu_ps(sums + e + 4 * v, _mm_add_ps(s, weighted ? Weighted4(f[v], wd) : f[v]));
        }
    }
    return e;
}

// The same into exact 32-bit sums of integer samples.
template <typename T> size_t AddVectors(const T* row, size_t count, uint32_t* sums, bool first)
{
    if constexpr (std::is_same_v<T, float>)
        return 0;
    constexpr size_t N = 16 / sizeof(T);
    const __m128i z = _mm_setzero_si128();
    size_t e = 0;
    for (; e + N <= count; e += N)
    {
        __m128i q[4];
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + e));
        if constexpr (std::is_same_v<T, uint8_t>)
        {
            const __m128i lo = _mm_unpacklo_epi8(x, z), hi = _mm_unpackhi_epi8(x, z);
            q[0] = _mm_unpacklo_epi16(lo, z);
            q[1] = _mm_unpackhi_epi16(lo, z);
            q[2] = _mm_unpacklo_epi16(hi, z);
            q[3] = _mm_unpackhi_epi16(hi, z);
        }
        else
        {
            q[0] = _mm_unpacklo_epi16(x, z);
            q[1] = _mm_unpackhi_epi16(x, z);
        }
        for (size_t v = 0; v < N / 4; ++v)
        {
            __m128i* at = reinterpret_cast<__m128i*>(sums + e + 4 * v);
            _mm_storeu_si128(at, first ? q[v] : _mm_add_epi32(_mm_loadu_si128(at), q[v]));
        }
    }
    return e;
}

// Lane minima and maxima, three vectors a step (a whole number of pixels of
// one, three or four channels), kept in the samples' own type.
struct Lanes8
{
    using T = uint8_t;
    static constexpr size_t N = 16;
    __m128i lo[3], hi[3];
    Lanes8()
    {
        for (int r = 0; r < 3; ++r)
        {
            lo[r] = _mm_set1_epi8(char(0xFF));
            hi[r] = _mm_setzero_si128();
        }
    }
    void add(int r, const T* p)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        lo[r] = _mm_min_epu8(lo[r], x);
        hi[r] = _mm_max_epu8(hi[r], x);
    }
    void lanes(float* los, float* his) const
    {
        alignas(16) uint8_t a[48], b[48];
        for (int r = 0; r < 3; ++r)
        {
            _mm_store_si128(reinterpret_cast<__m128i*>(a + 16 * r), lo[r]);
            _mm_store_si128(reinterpret_cast<__m128i*>(b + 16 * r), hi[r]);
        }
        for (int k = 0; k < 48; ++k)
        {
            los[k] = a[k];
            his[k] = b[k];
        }
    }
};

// 16-bit samples biased by 0x8000: SSE2 compares them signed only.
struct Lanes16
{
    using T = uint16_t;
    static constexpr size_t N = 8;
    __m128i lo[3], hi[3];
    Lanes16()
    {
        for (int r = 0; r < 3; ++r)
        {
            lo[r] = _mm_set1_epi16(0x7FFF);
            hi[r] = _mm_set1_epi16(-0x8000);
        }
    }
    void add(int r, const T* p)
    {
        const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16(-0x8000));
        lo[r] = _mm_min_epi16(lo[r], x);
        hi[r] = _mm_max_epi16(hi[r], x);
    }
    void lanes(float* los, float* his) const
    {
        alignas(16) uint16_t a[24], b[24];
        for (int r = 0; r < 3; ++r)
        {
            _mm_store_si128(reinterpret_cast<__m128i*>(a + 8 * r), lo[r]);
            _mm_store_si128(reinterpret_cast<__m128i*>(b + 8 * r), hi[r]);
        }
        for (int k = 0; k < 24; ++k)
        {
            los[k] = float(a[k] ^ 0x8000u);
            his[k] = float(b[k] ^ 0x8000u);
        }
    }
};

// As the plain loop: minps and maxps keep the running value when the
// sample is NaN.
struct Lanes32
{
    using T = float;
    static constexpr size_t N = 4;
    __m128 lo[3], hi[3];
    Lanes32()
    {
        for (int r = 0; r < 3; ++r)
        {
            lo[r] = _mm_set1_ps(std::numeric_limits<float>::infinity());
            hi[r] = _mm_set1_ps(-std::numeric_limits<float>::infinity());
        }
    }
    void add(int r, const T* p)
    {
        const __m128 x = _mm_loadu_ps(p);
        lo[r] = _mm_min_ps(x, lo[r]);
        hi[r] = _mm_max_ps(x, hi[r]);
    }
    void lanes(float* los, float* his) const
    {
        for (int r = 0; r < 3; ++r)
        {
            _mm_storeu_ps(los + 4 * r, lo[r]);
            _mm_storeu_ps(his + 4 * r, hi[r]);
        }
    }
};

template <typename T> struct LanesOf;
template <> struct LanesOf<uint8_t>
{
    using type = Lanes8;
};
template <> struct LanesOf<uint16_t>
{
    using type = Lanes16;
};
template <> struct LanesOf<float>
{
    using type = Lanes32;
};

// Folds the lanes of the elements before the returned one into lo and hi.
template <typename T> size_t RangeVectors(const T* row, size_t count, int channels, float* lo, float* hi)
{
    using L = typename LanesOf<T>::type;
    constexpr size_t step = 3 * L::N;
    L lanes;
    size_t e = 0;
    for (; e + step <= count; e += step)
        for (int r = 0; r < 3; ++r)
            lanes.add(r, row + e + size_t(r) * L::N);
    if (e == 0)
        return 0;
    float los[step], his[step];
    lanes.lanes(los, his);
    for (size_t k = 0; k < step; ++k)
    {
        const int c = int(k % size_t(channels));
        lo[c] = los[k] < lo[c] ? los[k] : lo[c];
        hi[c] = his[k] > hi[c] ? his[k] : hi[c];
    }
    return e;
}
#endif

// Adds `count` samples of a row into the sums, the first term of a column
// starting from 0 (so -0 becomes +0, as the primitives' sums do).
template <typename T>
void AddInto(const T* __restrict row, size_t count, float* __restrict sums, bool first, bool weighted, double w)
{
    size_t e = 0;
#if defined(__SSE2__)
    e = AddVectors(row, count, sums, first, weighted, w);
#endif
    for (; e < count; ++e)
    {
        const float v = static_cast<float>(row[e]);
        sums[e] = (first ? 0.0f : sums[e]) + (weighted ? Weighted(v, w) : v);
    }
}

template <typename T, typename S> void AddInto(const T* __restrict row, size_t count, S* __restrict sums, bool first)
{
    size_t e = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<S, uint32_t>)
        e = AddVectors(row, count, sums, first);
#endif
    for (; e < count; ++e)
        sums[e] = (first ? S(0) : sums[e]) + S(row[e]);
}

// Smallest and largest sample of each channel of `pixels` pixels, NaN left
// out (BandRange).
template <typename T> void RowRange(const T* row, size_t pixels, int channels, float* lo, float* hi)
{
    for (int c = 0; c < channels; ++c)
    {
        lo[c] = std::numeric_limits<float>::infinity();
        hi[c] = -std::numeric_limits<float>::infinity();
    }
    const size_t count = pixels * size_t(channels);
    size_t e = 0;
#if defined(__SSE2__)
    e = RangeVectors(row, count, channels, lo, hi);
#endif
    for (; e < count; ++e)
    {
        const int c = int(e % size_t(channels));
        const float v = static_cast<float>(row[e]);
        lo[c] = v < lo[c] ? v : lo[c];
        hi[c] = v > hi[c] ? v : hi[c];
    }
}
}  // namespace

struct RowReducer::State
{
    // The reduced picture's sides (a side that stays counted twice), the
    // destination, and the rows handed over.
    int width, height;
    uint8_t* dst;
    int cols, rows, dstStep, channels, bits;
    int sourceWidth = 0;
    size_t rowBytes = 0;
    bool doubled = false;  // the width stays: each pixel counts twice
    int repeat = 1;        // times each row is fed (2 when the height stays)
    GflError refusal = GFL_NO_ERROR;  // told at the first row
    bool started = false;             // the first row came
    int64_t received = 0;             // rows fed, repeats counted

    // The kinds of sums the calls need: floats for fractional ratios and
    // float samples, exact integers for whole ratios of integer samples (64
    // bits when a column of 16-bit samples could pass 32).
    bool fractional = false, floats = false, integers = false, wideIntegers = false;
    std::vector<float> floatSums;
    std::vector<uint32_t> narrowSums;
    std::vector<uint64_t> wideSums;

    // The call of the band under way.
    BandCall call;
    RunWalk rowWalk{0.0, 2.0, 0};
    int64_t rowBase = 0;               // the source row of the call's first real row
    int64_t lastRow = 0;               // the call's last real row, from rowBase
    int columnFrom = 0, columnTo = 0;  // source pixels the call reads
    bool ranged = false;               // results kept within the samples' range
    std::vector<Run> columnRuns;       // of fractional calls, one per destination column
    bool runsMade = false;
    int32_t runsPadded = 0;
    double runsCoverage = 0.0;

    // The destination row under way: padded rows [first, end) of its call,
    // the first weighted `lead` when hasLead, the last `rest` when hasRest;
    // `next` the one to add, lo and hi the range of the samples added.
    int dstRow = 0;
    bool rowOpen = false;
    int64_t first = 0, end = 0, next = 0;
    bool hasLead = false, hasRest = false;
    double lead = 0.0, rest = 0.0;
    float lo[4] = {}, hi[4] = {};

    // A copy of the row before the last one, for a band that starts there.
    bool keepPrevious = false;
    std::vector<uint8_t> previous;
    int64_t previousIndex = -1;
    // The range of the row measured last, by its source row and address.
    int64_t rangeRow = -1;
    const uint8_t* rangeData = nullptr;
    float rowLo[4] = {}, rowHi[4] = {};

    GflError plan(int top, BandCall* out) const
    {
        const Bands bands(height, rows);
        const int end = bands.end(top), first = bands.firstRow(top), last = bands.endRow(end);
        return PlanCall(width, height, cols, rows, top, end, first, last - first, out);
    }

    // The source row (repeats counted) padded row p of a call reads: the
    // call's real rows, the first and last repeated past them.
    static int64_t SourceOf(const BandCall& c, int64_t p)
    {
        const int64_t r = p - c.y.before, last = c.y.real > 1 ? c.y.real - 1 : 0;
        return c.first + std::max(c.y.first, 0) + (r < 0 ? 0 : r > last ? last : r);
    }

    // The padded rows of destination row k of a call, k counted from the
    // call's first row, the walk's runs taken in order.
    static Run RowRun(const BandCall& c, RunWalk& walk, int k, int64_t* first, int64_t* end)
    {
        if (c.integerRatio)
        {
            *first = int64_t(k) * c.y.ratio;
            *end = *first + c.y.ratio;
            return Run{0.0, 0.0, 0, 0};
        }
        const Run run = walk.Next();
        *first = run.firstFull - (run.lead > 0.0 ? 1 : 0);
        *end = int64_t(run.firstFull) + run.count + (run.rest > 0.0 ? 1 : 0);
        return run;
    }

    void enterCall(int top)
    {
        plan(top, &call);  // start checked every call
        rowWalk = RunWalk(call.y.coverFrac, call.invY, std::numeric_limits<int32_t>::max());
        const int64_t from = std::max(call.x.first, 0), to = from + call.x.real;
        columnFrom = int(doubled ? from / 2 : from);
        columnTo = int(doubled ? (to + 1) / 2 : to);
        ranged = !call.integerRatio || bits == 32;
        if (!call.integerRatio && !(runsMade && runsPadded == call.x.padded && runsCoverage == call.x.coverFrac))
        {
            RunWalk walk(call.x.coverFrac, call.invX, call.x.padded);
            for (Run& r : columnRuns)
                r = walk.Next();
            runsMade = true;
            runsPadded = call.x.padded;
            runsCoverage = call.x.coverFrac;
        }
        rangeRow = -1;
    }

    void openRow()
    {
        if (dstRow == 0 || dstRow == call.end)
            enterCall(dstRow);
        const Run run = RowRun(call, rowWalk, dstRow - call.top, &first, &end);
        hasLead = run.lead > 0.0;
        hasRest = run.rest > 0.0;
        lead = run.lead;
        rest = run.rest;
        next = first;
        for (int c = 0; c < 4; ++c)
        {
            lo[c] = std::numeric_limits<float>::infinity();
            hi[c] = -std::numeric_limits<float>::infinity();
        }
        rowOpen = true;
    }

    // Adds padded row `next` (source row `source`, its samples at data).
    template <typename T> void addNext(const uint8_t* data, int64_t source)
    {
        const size_t offset = size_t(columnFrom) * size_t(channels);
        const size_t count = size_t(columnTo - columnFrom) * size_t(channels);
        const T* row = reinterpret_cast<const T*>(data) + offset;
        const bool firstTerm = next == first;
        const bool isLead = hasLead && next == first, isRest = hasRest && next == end - 1;
        if (!call.integerRatio || std::is_same_v<T, float>)
            AddInto(row, count, floatSums.data() + offset, firstTerm, isLead || isRest, isLead ? lead : rest);
        else if (wideIntegers)
            AddInto(row, count, wideSums.data() + offset, firstTerm);
        else
            AddInto(row, count, narrowSums.data() + offset, firstTerm);
        if (!ranged)
            return;
        if (rangeRow != source || rangeData != data)
        {
            RowRange(row, size_t(columnTo - columnFrom), channels, rowLo, rowHi);
            rangeRow = source;
            rangeData = data;
        }
        for (int c = 0; c < channels; ++c)
        {
            lo[c] = rowLo[c] < lo[c] ? rowLo[c] : lo[c];
            hi[c] = rowHi[c] > hi[c] ? rowHi[c] : hi[c];
        }
    }

    // The source pixel padded column q reads.
    size_t columnOf(int64_t q) const
    {
        const int64_t r = q - call.x.before;
        const int64_t v = std::max(call.x.first, 0) + (r < 0 ? 0 : r >= call.x.real ? call.x.real - 1 : r);
        return size_t(doubled ? v / 2 : v);
    }

    // Sample c of destination column j summed across, from the left: whole
    // blocks of columns, or a fractional run (lead, whole columns, rest).
    template <typename S> auto across(const S* sums, int j, size_t c) const
    {
        const size_t C = size_t(channels);
        if constexpr (!std::is_same_v<S, float>)
        {
            uint64_t s = 0;
            for (int64_t q = int64_t(j) * call.x.ratio, e = q + call.x.ratio; q < e; ++q)
                s += sums[columnOf(q) * C + c];
            return s;
        }
        else
        {
            float s = 0.0f;
            if (call.integerRatio)
            {
                for (int64_t q = int64_t(j) * call.x.ratio, e = q + call.x.ratio; q < e; ++q)
                    s += sums[columnOf(q) * C + c];
                return s;
            }
            const Run& run = columnRuns[size_t(j)];
            const int64_t restAt = int64_t(run.firstFull) + run.count;
            if (run.lead > 0.0)
                s += Weighted(sums[columnOf(run.firstFull - 1) * C + c], run.lead);
            for (int64_t q = run.firstFull; q < restAt; ++q)
                s += sums[columnOf(q) * C + c];
            if (run.rest > 0.0)
                s += Weighted(sums[columnOf(restAt) * C + c], run.rest);
            return s;
        }
    }

    // Writes the destination row from its sums.
    template <typename T, typename S> void emit(const S* sums)
    {
        double bottom[4], top[4];
        for (int c = 0; c < channels; ++c)
        {
            bottom[c] = ranged && lo[c] > Lowest<T>() ? double(lo[c]) : Lowest<T>();
            top[c] = ranged && hi[c] < Highest<T>() ? double(hi[c]) : Highest<T>();
        }
        T* out = reinterpret_cast<T*>(dst + ptrdiff_t(dstRow) * dstStep);
        for (int j = 0; j < cols; ++j)
            for (size_t c = 0; c < size_t(channels); ++c)
                out[size_t(j) * size_t(channels) + c] = Convert<T>(across(sums, j, c), call.area, bottom[c], top[c]);
    }

    template <typename T> GflError feed(const uint8_t* data)
    {
        const int64_t u = received++;
        while (dstRow < rows)
        {
            if (!rowOpen)
                openRow();
            for (; next < end; ++next)
            {
                const int64_t source = SourceOf(call, next);
                if (source > u)
                {
                    keep(data, u);
                    return GFL_NO_ERROR;
                }
                if (source < u && source != previousIndex)
                    return GFL_ERROR_BAD_PARAMETERS;  // start saw no call start further back
                addNext<T>(source < u ? previous.data() : data, source);
            }
            if (!call.integerRatio || std::is_same_v<T, float>)
                emit<T>(floatSums.data());
            else if (wideIntegers)
                emit<T>(wideSums.data());
            else
                emit<T>(narrowSums.data());
            rowOpen = false;
            ++dstRow;
        }
        return GFL_NO_ERROR;
    }

    void keep(const uint8_t* data, int64_t u)
    {
        if (!keepPrevious)
            return;
        std::memcpy(previous.data(), data, rowBytes);
        previousIndex = u;
        rangeRow = -1;  // the copy's address may be the one measured last
    }
};

RowReducer::RowReducer(int width, int height, uint8_t* dst, int cols, int rows, int dstStep, int channels, int bits)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.width = width;
    s.height = height;
    s.dst = dst;
    s.cols = cols;
    s.rows = rows;
    s.dstStep = dstStep;
    s.channels = channels;
    s.bits = bits;
}

RowReducer::~RowReducer() = default;

GflError RowReducer::start()
{
    State& s = *m_state;
    if ((s.bits != 8 && s.bits != 16 && s.bits != 32) || (s.channels != 1 && s.channels != 3 && s.channels != 4) ||
        s.width < 1 || s.height < 1 || s.cols < 1 || s.rows < 1 || !AreaReduces(s.width, s.height, s.cols, s.rows))
        return GFL_ERROR_BAD_PARAMETERS;
    const size_t pixel = size_t(s.channels) * size_t(s.bits / 8);
    if (int64_t(s.width) * int64_t(pixel) >= kMaxPixelBytes)
        return GFL_ERROR_NO_MEMORY;
    s.sourceWidth = s.width;
    s.rowBytes = size_t(s.width) * pixel;
    // The area average needs both sides to shrink: a side that keeps its
    // size counts twice, each pixel (or row) repeated, so that halving it
    // gives every pixel back as it was.
    if (s.cols == s.width)
    {
        if (s.width > INT32_MAX / 2)
            return GFL_ERROR_NO_MEMORY;
        s.doubled = true;
        s.width *= 2;
    }
    if (s.rows == s.height)
    {
        if (s.height > INT32_MAX / 2)
            return GFL_ERROR_NO_MEMORY;
        s.repeat = 2;
        s.height *= 2;
    }

    // Every band's call, planned once here: the kinds of sums they need, and
    // whether a call starts on the row before the last one the call above it
    // read (its footprint's edge rounded the other way, which pictures of
    // more than about 2^29 rows meet), which then needs that row kept.
    const Bands bands(s.height, s.rows);
    int64_t lastRead = -1;
    for (int top = 0; top < s.rows; top = bands.end(top))
    {
        BandCall call;
        if (const GflError e = s.plan(top, &call))
        {
            if (e != GFL_ERROR_NO_MEMORY)
                return e;
            s.refusal = e;
            return GFL_NO_ERROR;
        }
        (call.integerRatio ? s.integers : s.fractional) = true;
        s.wideIntegers = s.wideIntegers || (call.integerRatio && s.bits == 16 && call.y.ratio > 65537);
        RunWalk walk(call.y.coverFrac, call.invY, std::numeric_limits<int32_t>::max());
        for (int k = 0; k < call.end - call.top; ++k)
        {
            int64_t first = 0, end = 0;
            State::RowRun(call, walk, k, &first, &end);
            const int64_t from = State::SourceOf(call, first);
            if (from < lastRead - 1)
                return GFL_ERROR_BAD_PARAMETERS;  // no footprint's edge rounds a whole row off
            s.keepPrevious = s.keepPrevious || from < lastRead;
            lastRead = State::SourceOf(call, end - 1);
        }
    }
    if (s.bits == 32)
        s.integers = false;
    s.floats = s.fractional || s.bits == 32;

    // What the reduction holds, made at the first row: a picture whose data
    // ends before it never needs it.
    const int64_t samples = int64_t(s.sourceWidth) * s.channels;
    int64_t held = 0;
    if (s.floats)
        held += samples * int64_t(sizeof(float));
    if (s.integers)
        held += samples * int64_t(s.wideIntegers ? sizeof(uint64_t) : sizeof(uint32_t));
    if (s.fractional)
        held += int64_t(s.cols) * int64_t(sizeof(Run));
    if (s.keepPrevious)
        held += int64_t(s.rowBytes);
    if (held >= kMaxThumbnailWorkBytes)
        s.refusal = GFL_ERROR_NO_MEMORY;
    return GFL_NO_ERROR;
}

GflError RowReducer::putRow(const uint8_t* row)
{
    State& s = *m_state;
    if (!s.started)
    {
        if (s.refusal)
            return s.refusal;
        try
        {
            const size_t samples = size_t(s.sourceWidth) * size_t(s.channels);
            if (s.floats)
                s.floatSums.resize(samples);
            if (s.integers && s.wideIntegers)
                s.wideSums.resize(samples);
            else if (s.integers)
                s.narrowSums.resize(samples);
            if (s.fractional)
                s.columnRuns.resize(size_t(s.cols));
            if (s.keepPrevious)
                s.previous.resize(s.rowBytes);
        }
        catch (const std::bad_alloc&)
        {
            return GFL_ERROR_NO_MEMORY;
        }
        s.started = true;
    }
    for (int i = 0; i < s.repeat && s.dstRow < s.rows; ++i)
    {
        const GflError e = s.bits == 8    ? s.feed<uint8_t>(row)
                           : s.bits == 16 ? s.feed<uint16_t>(row)
                                          : s.feed<float>(row);
        if (e)
            return e;
    }
    return GFL_NO_ERROR;
}
}  // namespace imagekit
