// Super-sampling kernels for whole ratios: every destination pixel is the sum
// of a block of xRatio x yRatio source pixels times the area factor.
//
// Integer samples are summed exactly: the width of the sums is chosen per call
// so that none can wrap (32-bit column sums while yRatio samples fit, 32-bit
// block sums while a whole block fits, 64-bit beyond). Float samples are summed
// in single precision, down each column from the top, then across from the left.
#include "primitives/SuperSampleRows.h"

#include <cmath>
#include <limits>

namespace prim::PRIM_VARIANT {
namespace {

using namespace supersample;

// A source row and how many times in succession it counts. Edge rows repeated by the padding
// become one entry with a higher count, so they are read once and multiplied.
template <typename T>
struct IntRow
{
    const T* row;
    int32_t times;
};

// Adds (goOn) or writes the sums of `count` rows, each taken `times` times, into
// the first `pixels` pixels of an integer work row. The caller keeps every sum
// within the entry type.
template <typename T, typename E>
void AddIntRowsPlain(const IntRow<T>* rows, int32_t count, bool goOn, int32_t pixels, int32_t stride,
                     int32_t channels, E* work)
{
    // Works for any stride and entry type. Samples between `channels` and `stride` are neither
    // read nor written, so those work entries keep whatever they held.
    for (int32_t p = 0; p < pixels; ++p)
        for (int32_t c = 0; c < channels; ++c) {
            const ptrdiff_t e = ptrdiff_t(p) * stride + c;
            // Without goOn the old contents are ignored, so the work row needs no clearing before
            // the first group of a band.
            E s = goOn ? work[e] : E(0);
            // Both factors are converted to E before the multiply, so with 64-bit entries the
            // product is formed in 64 bits as well.
            for (int32_t r = 0; r < count; ++r)
                s += E(rows[r].times) * E(rows[r].row[e]);
            work[e] = s;
        }
}

#if defined(PRIM_VECTOR_PATHS)
// Four entries at a time, at any alignment. goOn has the same meaning as in AddIntRowsPlain.
inline void StoreOrAdd(int32_t* p, __m128i v, bool goOn)
{
    __m128i* q = reinterpret_cast<__m128i*>(p);
    if (goOn)
        v = _mm_add_epi32(v, _mm_loadu_si128(q));
    _mm_storeu_si128(q, v);
}

// Eight 16-bit samples times `times` (at most 65535: the multiplies take it
// as an unsigned 16-bit value) as two vectors of 32-bit products.
inline void Times8(__m128i x, int32_t times, __m128i& lo, __m128i& hi)
{
    // Widening with zeros is enough for a count of 1. It is also why this helper takes unsigned
    // samples only: a negative one would come out as a large positive number.
    if (times == 1) {
        const __m128i z = _mm_setzero_si128();
        lo = _mm_unpacklo_epi16(x, z);
        hi = _mm_unpackhi_epi16(x, z);
    } else {
        // The low and high halves of each product are computed apart and then interleaved. For a
        // sample of 1000 taken 100 times the product is 100000: low half 34464, high half 1, and 1
        // x 65536 + 34464 gives it back.
        const __m128i m = _mm_set1_epi16(int16_t(uint16_t(times)));
        const __m128i pl = _mm_mullo_epi16(x, m), ph = _mm_mulhi_epu16(x, m);
        lo = _mm_unpacklo_epi16(pl, ph);
        hi = _mm_unpackhi_epi16(pl, ph);
    }
}

// Bytes, when the rows' total count keeps every column sum within 16 bits:
// sixteen columns a step, summed in 16-bit lanes.
ptrdiff_t AddBytesNarrow(const IntRow<uint8_t>* rows, int32_t count, bool goOn, ptrdiff_t n,
                         int32_t* work)
{
    // The counts of all rows together must not exceed 257, which AddIntRows checks: 257 x 255 =
    // 65535 is the most a 16-bit lane holds. Only this group's sum is kept in 16 bits; what is
    // already in the work row is added in 32.
    const __m128i z = _mm_setzero_si128();
    ptrdiff_t k = 0;
    for (; k + 16 <= n; k += 16) {
        __m128i lo = z, hi = z;
        for (int32_t r = 0; r < count; ++r) {
            PrefetchAhead(rows[r].row + k);
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r].row + k));
            __m128i a = _mm_unpacklo_epi8(x, z), b = _mm_unpackhi_epi8(x, z);
            // The low half of the product is the whole product here, since a single count is at
            // most 257 too.
            if (rows[r].times != 1) {
                const __m128i m = _mm_set1_epi16(int16_t(rows[r].times));
                a = _mm_mullo_epi16(a, m);
                b = _mm_mullo_epi16(b, m);
            }
            lo = _mm_add_epi16(lo, a);
            hi = _mm_add_epi16(hi, b);
        }
        // The lanes are widened with zeros, as sums above 32767 are valid and must not turn
        // negative. lo holds columns 0 to 7 and hi columns 8 to 15, so the four stores keep column
        // order.
        StoreOrAdd(work + k, _mm_unpacklo_epi16(lo, z), goOn);
        StoreOrAdd(work + k + 4, _mm_unpackhi_epi16(lo, z), goOn);
        StoreOrAdd(work + k + 8, _mm_unpacklo_epi16(hi, z), goOn);
        StoreOrAdd(work + k + 12, _mm_unpackhi_epi16(hi, z), goOn);
    }
    // The number of columns done, a multiple of 16. The caller finishes the others.
    return k;
}

// Bytes or 16-bit samples with 32-bit lanes: eight columns a step.
template <typename T>
ptrdiff_t AddWide(const IntRow<T>* rows, int32_t count, bool goOn, ptrdiff_t n, int32_t* work)
{
    // Needs every column sum, including what goOn adds to, to fit in 32 bits, and each count to be
    // at most 65535 for Times8.
    const __m128i z = _mm_setzero_si128();
    ptrdiff_t k = 0;
    for (; k + 8 <= n; k += 8) {
        __m128i lo = z, hi = z;
        for (int32_t r = 0; r < count; ++r) {
            PrefetchAhead(rows[r].row + k);
            __m128i x;
            // Bytes are loaded eight at a time, not sixteen, so that the last step does not read
            // past column n.
            if constexpr (std::is_same_v<T, uint8_t>)
                x = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[r].row + k)), z);
            else
                x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r].row + k));
            __m128i a, b;
            Times8(x, rows[r].times, a, b);
            lo = _mm_add_epi32(lo, a);
            hi = _mm_add_epi32(hi, b);
        }
        StoreOrAdd(work + k, lo, goOn);
        StoreOrAdd(work + k + 4, hi, goOn);
    }
    // Up to seven columns are left for the caller.
    return k;
}
#endif

// Picks the way to add a group of rows. The vector loops serve unsigned samples in packed pixels;
// signed samples and pixels with skipped samples take the plain loop. All ways give the same sums,
// as integer addition does not depend on order.
template <typename T>
void AddIntRows(const IntRow<T>* rows, int32_t count, bool goOn, int32_t pixels, int32_t stride,
                int32_t channels, int32_t* work)
{
#if defined(PRIM_VECTOR_PATHS)
    // Times8 widens with zeros, which would turn a sample of -1 into 65535.
    if constexpr (!std::is_same_v<T, int16_t>) {
        // Packed pixels can be treated as one flat run of samples. With a stride wider than the
        // channels, the vector loops would also write the entries in between.
        if (stride == channels) {
            const ptrdiff_t n = ptrdiff_t(pixels) * channels;
            int64_t total = 0;
            for (int32_t r = 0; r < count; ++r)
                total += rows[r].times;
            ptrdiff_t k;
            // 257 full bytes add up to 65535 and still fit in 16 bits, while 258 would give 65790
            // and wrap. The total counts repeats, so a single edge row taken 300 times goes to the
            // wide loop.
            if constexpr (std::is_same_v<T, uint8_t>)
                k = total <= 257 ? AddBytesNarrow(rows, count, goOn, n, work) : AddWide(rows, count, goOn, n, work);
            else
                k = AddWide(rows, count, goOn, n, work);
            // The columns left over by the vector loop, with the same goOn rule.
            for (; k < n; ++k) {
                int32_t s = goOn ? work[k] : 0;
                for (int32_t r = 0; r < count; ++r)
                    s += rows[r].times * int32_t(rows[r].row[k]);
                work[k] = s;
            }
            return;
        }
    }
#endif
    AddIntRowsPlain(rows, count, goOn, pixels, stride, channels, work);
}

// Column sums of padded rows first .. first + ratio - 1 (rowAt(p) gives padded
// row p), repeated edge rows taken once with their count.
template <typename T, typename E, class RowSource>
void IntBand(RowSource&& rowAt, int64_t first, int32_t ratio, int32_t pixels, int32_t stride,
             int32_t channels, E* work)
{
    // At most eight different rows go into one pass over the work row. A ratio of 20 without
    // repeats takes passes of 8, 8 and 4: the first writes, the others add.
    constexpr int32_t Group = 8;
    IntRow<T> list[Group];
    int32_t n = 0;
    bool goOn = false;
    const int64_t end = first + ratio;
    for (int64_t p = first; p < end;) {
        const T* row = rowAt(p);
        int64_t q = p + 1;
        // Clamped rows give the same pointer, so comparing pointers finds the repeats. With padTop
        // 3 and a ratio of 4, padded rows 0 to 3 are all source row 0 and become one entry with
        // count 4.
        while (q < end && rowAt(q) == row)
            ++q;
        list[n++] = IntRow<T>{row, int32_t(q - p)};
        p = q;
        // The second condition flushes the last group, which may be partly filled.
        if (n == Group || p == end) {
            // The vector loops exist for 32-bit entries only.
            if constexpr (std::is_same_v<E, int32_t>)
                AddIntRows(list, n, goOn, pixels, stride, channels, work);
            else
                AddIntRowsPlain(list, n, goOn, pixels, stride, channels, work);
            goOn = true;
            n = 0;
        }
    }
}

// Block sums in 64 bits, converted straight into the destination row.
template <typename T, typename E>
void WideBlocksToRow(const E* work, T* out, int32_t dstWidth, int32_t ratio, int32_t stride,
                     int32_t channels, double area)
{
    using Sum = std::conditional_t<std::is_same_v<T, int16_t>, int64_t, uint64_t>;
    for (int32_t j = 0; j < dstWidth; ++j)
        for (int32_t c = 0; c < channels; ++c) {
            Sum s = 0;
            // Entry k of block j lies at pixel j x ratio + k: with ratio 3 and stride 4, entry 1
            // of block 2 starts at 7 x 4 = 28. Casting to an unsigned Sum is right only because
            // column sums of unsigned samples are never negative, which holds as long as they have
            // not wrapped.
            for (int32_t k = 0; k < ratio; ++k)
                s += Sum(work[(ptrdiff_t(j) * ratio + k) * stride + c]);
            // The work row is left as it was, and destination samples beyond `channels` in a pixel
            // are not written.
            out[ptrdiff_t(j) * stride + c] = ConvertOne<T>(s, area, Sample<T>::Lowest, Sample<T>::Highest);
        }
}

// Each destination row takes four steps: sum Y padded rows down, fill in the edge columns, sum X
// columns across, scale and convert. The type of the work row depends on the call: float for float
// samples, otherwise 32-bit entries, or 64-bit ones when Y exceeds SuperSampleWideColumnRatio. The
// caller has to provide room and alignment for the entry type in use.
template <typename T>
void IntRatio(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,
              int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom, int32_t padLeft,
              int32_t padRight, int32_t stride, int32_t channels, void* workRow, double invXFactor,
              double invYFactor, double areaFactor)
{
    if (srcWidth < 1 || dstWidth < 1 || dstHeight < 1)
        return;
    // The ratio test lets a factor lie slightly above a whole number, so 3.00000005 has to be cut
    // back to 3 here.
    const int32_t X = static_cast<int32_t>(std::floor(invXFactor));
    const int32_t Y = static_cast<int32_t>(std::floor(invYFactor));
    // Padded row p is source row p - padTop kept inside the rows covered.
    const int64_t realRows = int64_t(dstHeight) * Y - padTop - padBottom;
    // With 2 destination rows, Y 4, padTop 1 and padBottom 2 there are 8 - 3 = 5 real rows, so
    // lastRow is 4. Padded rows 0 and 1 then give source row 0, and rows 5 to 7 give row 4.
    const int64_t lastRow = realRows > 1 ? realRows - 1 : 0;
    auto rowAt = [&](int64_t p) {
        const int64_t r = p - padTop;
        return RowAt(src, srcStep, r < 0 ? 0 : r > lastRow ? lastRow : r);
    };
    T* out = dst;
    auto nextRow = [&]() { out = RowAt(out, dstStep, 1); };

    if constexpr (std::is_same_v<T, float>) {
        float* work = static_cast<float*>(workRow);
        BandRange range;
        for (int32_t i = 0; i < dstHeight; ++i, nextRow()) {
            range.Reset();
            // Whole blocks have no shared rows, so lead and rest are absent and every row counts
            // fully.
            AddRun<float>(nullptr, 0.0, int64_t(i) * Y, Y, rowAt, nullptr, 0.0, srcWidth, stride,
                          channels, work, range);
            PadRow(work, srcWidth, padLeft, padRight, stride, channels);
            // The block sums replace the column sums at the front of the same work row, so
            // ConvertRow reads only dstWidth pixels.
            BlockSums(work, dstWidth, X, stride, channels);
            ConvertRow(work, out, dstWidth, stride, channels, areaFactor, BandBounds<float>(range, channels));
        }
    } else {
        // The largest magnitude a sample can have. For signed samples that is 32768, from -32768,
        // and not the highest value 32767.
        const double largest = std::is_same_v<T, int16_t> ? 32768.0 : Sample<T>::Highest;
        const double int32Max = double(std::numeric_limits<int32_t>::max());
        const bool wideColumns = Y > SuperSampleWideColumnRatio;
        // Computed in double so that the test itself cannot overflow. For bytes, a 2900 x 2900
        // block reaches at most 2144550000 and stays in 32 bits, while 3000 x 3000 could reach
        // 2295000000 and needs the 64-bit sums.
        const bool wideBlocks = wideColumns || double(X) * double(Y) * largest > int32Max;
        if (wideColumns) {
            // The same buffer seen as 64-bit entries, so it must be twice as large as for the
            // 32-bit path, although the kernels declare it as int32_t.
            int64_t* work = static_cast<int64_t*>(workRow);
            for (int32_t i = 0; i < dstHeight; ++i, nextRow()) {
                IntBand<T>(rowAt, int64_t(i) * Y, Y, srcWidth, stride, channels, work);
                PadRow(work, srcWidth, padLeft, padRight, stride, channels);
                WideBlocksToRow(work, out, dstWidth, X, stride, channels, areaFactor);
            }
            return;
        }
        int32_t* work = static_cast<int32_t*>(workRow);
        // Depends on the type alone, so one value serves all rows; the float path has to derive
        // its bounds from each band.
        const RowBounds bounds = TypeBounds<T>(channels);
        for (int32_t i = 0; i < dstHeight; ++i, nextRow()) {
            IntBand<T>(rowAt, int64_t(i) * Y, Y, srcWidth, stride, channels, work);
            PadRow(work, srcWidth, padLeft, padRight, stride, channels);
            // The column sums still fit in 32 bits here, only the sum across may not.
            // WideBlocksToRow therefore reads the 32-bit entries and writes the destination
            // itself, in place of BlockSums and ConvertRow.
            if (wideBlocks) {
                WideBlocksToRow(work, out, dstWidth, X, stride, channels, areaFactor);
            } else {
                BlockSums(work, dstWidth, X, stride, channels);
                ConvertRow(work, out, dstWidth, stride, channels, areaFactor, bounds);
            }
        }
    }
}

} // namespace

// E is only the type callers see. IntRatio takes the row as void and picks the entry type from T
// and the vertical ratio.
#define PRIM_INT_KERNEL(Name, T, E, Stride, Channels)                                              \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,           \
              int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom,              \
              int32_t padLeft, int32_t padRight, E* workRow, double invXFactor,                     \
              double invYFactor, double areaFactor)                                                \
    {                                                                                              \
        IntRatio(src, dst, srcStep, dstStep, srcWidth, dstWidth, dstHeight, padTop, padBottom,    \
                 padLeft, padRight, Stride, Channels, workRow, invXFactor, invYFactor, areaFactor); \
    }
#define PRIM_INT_KERNEL_C3(Name, T, E)                                                             \
    void Name(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,           \
              int32_t dstWidth, int32_t dstHeight, int32_t padTop, int32_t padBottom,              \
              int32_t padLeft, int32_t padRight, int32_t pixelStride, E* workRow,                   \
              double invXFactor, double invYFactor, double areaFactor)                             \
    {                                                                                              \
        IntRatio(src, dst, srcStep, dstStep, srcWidth, dstWidth, dstHeight, padTop, padBottom,    \
                 padLeft, padRight, pixelStride, 3, workRow, invXFactor, invYFactor, areaFactor);  \
    }
// The one-channel float kernel is not in this list because it is written out below, with its own
// choice of block kernels.
PRIM_INT_KERNEL(ResizeSuperSampleIntRatio8uC1, uint8_t, int32_t, 1, 1)
PRIM_INT_KERNEL_C3(ResizeSuperSampleIntRatio8uC3, uint8_t, int32_t)
PRIM_INT_KERNEL(ResizeSuperSampleIntRatio8uC4, uint8_t, int32_t, 4, 4)
PRIM_INT_KERNEL(ResizeSuperSampleIntRatio16uC1, uint16_t, int32_t, 1, 1)
PRIM_INT_KERNEL_C3(ResizeSuperSampleIntRatio16uC3, uint16_t, int32_t)
PRIM_INT_KERNEL(ResizeSuperSampleIntRatio16uC4, uint16_t, int32_t, 4, 4)
PRIM_INT_KERNEL_C3(ResizeSuperSampleIntRatio32fC3, float, float)
PRIM_INT_KERNEL(ResizeSuperSampleIntRatio32fC4, float, float, 4, 4)
PRIM_INT_KERNEL(ResizeSuperSampleIntRatio16sC1, int16_t, int32_t, 1, 1)
PRIM_INT_KERNEL_C3(ResizeSuperSampleIntRatio16sC3, int16_t, int32_t)
PRIM_INT_KERNEL(ResizeSuperSampleIntRatio16sC4, int16_t, int32_t, 4, 4)
#undef PRIM_INT_KERNEL
#undef PRIM_INT_KERNEL_C3

// One-channel float: whole reductions without edge copies by ratios of 2, 4, 8
// or 16 go to the block kernels.
void ResizeSuperSampleIntRatio32fC1(const float* src, float* dst, int32_t srcStep, int32_t dstStep,
                                    int32_t srcWidth, int32_t dstWidth, int32_t dstHeight,
                                    int32_t padTop, int32_t padBottom, int32_t padLeft,
                                    int32_t padRight, float* workRow, double invXFactor,
                                    double invYFactor, double areaFactor)
{
    // Ratios are kept as doubles until the range test has passed, since they index a table.
    const double xRatio = std::floor(invXFactor), yRatio = std::floor(invYFactor);
    // Any edge copy rules the block kernels out, as they are given no padding. The limits keep the
    // lookups within entries 0 to 16.
    if (padTop == 0 && padBottom == 0 && padLeft == 0 && padRight == 0 && xRatio >= 0 &&
        xRatio <= 16 && yRatio >= 0 && yRatio <= 16) {
        const int32_t mx = SuperSampleRatioMap[int32_t(xRatio)];
        const int32_t my = SuperSampleRatioMap[int32_t(yRatio)];
        // -1 marks a ratio without a block kernel, and both directions need one. The table is laid
        // out by horizontal ratio first, four vertical entries each: mx 1 and my 2 select entry 6.
        if (mx != -1 && my != -1) {
            // The block kernel reduces exactly X x destination width columns.
            SuperSampleBlockTable[4 * mx + my](src, dst, srcStep, dstStep, int32_t(xRatio) * dstWidth,
                                               dstHeight, areaFactor, workRow);
            return;
        }
    }
    IntRatio(src, dst, srcStep, dstStep, srcWidth, dstWidth, dstHeight, padTop, padBottom, padLeft,
             padRight, 1, 1, workRow, invXFactor, invYFactor, areaFactor);
}

namespace {

// Adds rows on top of what the work row already holds, so the caller must clear or start it first.
// It must also limit how many rows it adds in total, because nothing here widens the 32-bit sums.
template <typename T>
void AccumulateIntRows(const T* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* work,
                       int32_t stride, int32_t channels)
{
    if (rows < 1 || width < 1)
        return;
    constexpr int32_t Group = 8;
    IntRow<T> list[Group];
    // A step of 0 means the same row every time, so it is multiplied instead of added again and
    // again. 70000 rows become counts of 32767, 32767 and 4466.
    if (srcStep == 0) {
        // One row taken `rows` times, in counts the vector multiply takes.
        for (int32_t done = 0; done < rows;) {
            const int32_t n = rows - done < 32767 ? rows - done : 32767;
            list[0] = IntRow<T>{src, n};
            AddIntRows(list, 1, true, width, stride, channels, work);
            done += n;
        }
        return;
    }
    for (int32_t done = 0; done < rows;) {
        const int32_t n = rows - done < Group ? rows - done : Group;
        // Every row counts once here; equal rows are not looked for as in IntBand.
        for (int32_t k = 0; k < n; ++k)
            list[k] = IntRow<T>{RowAt(src, srcStep, done + k), 1};
        AddIntRows(list, n, true, width, stride, channels, work);
        done += n;
    }
}

void AccumulateFloatRows(const float* src, int32_t srcStep, int32_t width, int32_t rows, float* work,
                         int32_t stride, int32_t channels)
{
    if (rows < 1 || width < 1)
        return;
    // AddSegment needs a range to work with, but nothing is converted here, so its result is
    // dropped.
    BandRange range;
    range.Reset();
    constexpr int32_t Group = 8;
    const float* list[Group];
    // Rows are listed one by one from the top, also when srcStep is 0: in single precision a
    // product could round differently from repeated addition.
    for (int32_t done = 0; done < rows;) {
        const int32_t n = rows - done < Group ? rows - done : Group;
        for (int32_t k = 0; k < n; ++k)
            list[k] = RowAt(src, srcStep, done + k);
        RowSegment<float> seg;
        seg.rows = list;
        seg.rowCount = n;
        // Set for the first group too, so the sums continue from the work row's contents, as in
        // AccumulateIntRows.
        seg.goOn = true;
        AddSegment(seg, width, stride, channels, work, range);
        done += n;
    }
}

} // namespace

// All integer sample types accumulate into 32-bit entries, signed ones included.
#define PRIM_ACCUMULATE(Name, T, Stride, Channels)                                                 \
    void Name(const T* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* workRow)        \
    {                                                                                              \
        AccumulateIntRows(src, srcStep, width, rows, workRow, Stride, Channels);                   \
    }
// pixelStride comes last here, after the work row, unlike in the resize kernels.
#define PRIM_ACCUMULATE_C3(Name, T)                                                                \
    void Name(const T* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* workRow,        \
              int32_t pixelStride)                                                                 \
    {                                                                                              \
        AccumulateIntRows(src, srcStep, width, rows, workRow, pixelStride, 3);                     \
    }
PRIM_ACCUMULATE(SuperSampleAccumulateRows8uC1, uint8_t, 1, 1)
PRIM_ACCUMULATE_C3(SuperSampleAccumulateRows8uC3, uint8_t)
PRIM_ACCUMULATE(SuperSampleAccumulateRows8uC4, uint8_t, 4, 4)
PRIM_ACCUMULATE(SuperSampleAccumulateRows16uC1, uint16_t, 1, 1)
PRIM_ACCUMULATE_C3(SuperSampleAccumulateRows16uC3, uint16_t)
PRIM_ACCUMULATE(SuperSampleAccumulateRows16uC4, uint16_t, 4, 4)
PRIM_ACCUMULATE(SuperSampleAccumulateRows16sC1, int16_t, 1, 1)
PRIM_ACCUMULATE_C3(SuperSampleAccumulateRows16sC3, int16_t)
PRIM_ACCUMULATE(SuperSampleAccumulateRows16sC4, int16_t, 4, 4)
#undef PRIM_ACCUMULATE
#undef PRIM_ACCUMULATE_C3

void SuperSampleAccumulateRows32fC1(const float* src, int32_t srcStep, int32_t width, int32_t rows,
                                    float* workRow)
{
    AccumulateFloatRows(src, srcStep, width, rows, workRow, 1, 1);
}
void SuperSampleAccumulateRows32fC3(const float* src, int32_t srcStep, int32_t width, int32_t rows,
                                    float* workRow, int32_t pixelStride)
{
    AccumulateFloatRows(src, srcStep, width, rows, workRow, pixelStride, 3);
}
void SuperSampleAccumulateRows32fC4(const float* src, int32_t srcStep, int32_t width, int32_t rows,
                                    float* workRow)
{
    AccumulateFloatRows(src, srcStep, width, rows, workRow, 4, 4);
}

// Stride is passed for the channels as well, so every sample of a pixel is copied.
#define PRIM_INT_PAD(Name, E, Stride)                                                              \
    void Name(E* workRow, int32_t width, int32_t padLeft, int32_t padRight)                       \
    {                                                                                              \
        PadRow(workRow, width, padLeft, padRight, Stride, Stride);                                 \
    }
#define PRIM_INT_PAD_C3(Name, E)                                                                   \
    void Name(E* workRow, int32_t width, int32_t padLeft, int32_t padRight, int32_t pixelStride)  \
    {                                                                                              \
        PadRow(workRow, width, padLeft, padRight, pixelStride, 3);                                 \
    }
// The entry type follows the sums, not the samples: 32-bit for all integer types and float for
// float. There is no 64-bit form among these; IntRatio pads such rows through the PadRow template
// directly.
PRIM_INT_PAD_C3(SuperSampleIntPadRow8uC3, int32_t)
PRIM_INT_PAD(SuperSampleIntPadRow8uC4, int32_t, 4)
PRIM_INT_PAD_C3(SuperSampleIntPadRow16uC3, int32_t)
PRIM_INT_PAD(SuperSampleIntPadRow16uC4, int32_t, 4)
PRIM_INT_PAD_C3(SuperSampleIntPadRow32fC3, float)
PRIM_INT_PAD(SuperSampleIntPadRow32fC4, float, 4)
PRIM_INT_PAD_C3(SuperSampleIntPadRow16sC3, int32_t)
PRIM_INT_PAD(SuperSampleIntPadRow16sC4, int32_t, 4)
#undef PRIM_INT_PAD
#undef PRIM_INT_PAD_C3

} // namespace prim::PRIM_VARIANT
