// The row-cached kernel set (RowCachedKernels.h): Lagrange cubic kernels
// driven by fractions, and Lanczos kernels that clamp the source edges
// themselves. Both filter each source row once into a float row buffer and
// keep a window of such rows; the Lanczos blends are those of the interior
// kernels (ResizeLanczosRows.h).
#include "primitives/ResizeLanczosRows.h"
#include "primitives/ResizeRowWindow.h"
#include "primitives/ResizeStore.h"
#include "primitives/RowCachedKernels.h"
#include "primitives/VectorCopy.h"

#include <cstddef>
#include <type_traits>

namespace prim::PRIM_VARIANT {
namespace {

// The Newton coefficients of the Lagrange cubic at fraction t.
struct LagrangeCoefficients
{
    // These are 1 + t, t(1 + t)/2 and (t - 1)t(1 + t)/6, the factors of Newton's forward formula
    // counted from the first of four points, which lies one step before t = 0. At t = 0 they are
    // 1, 0 and 0, which picks the second point; at t = 0.5 they are 1.5, 0.375 and -0.0625.
    float c1, c2, c3;
    explicit LagrangeCoefficients(float t)
    {
        c1 = 1.0f + t;
        c2 = (t * c1) * 0.5f;
        c3 = ((t - 1.0f) * c2) / 3.0f;
    }
};

// Filters one source row into count * C packed floats. colOffsets[j] addresses the second of the
// four taps, so the pixel before it and the two after it must be readable. P is the distance
// between source pixels and C the channels kept: P = 4 with C = 3 skips the fourth channel.
template <typename T, int C>
void LagrangePass(const T* row, int32_t count, ptrdiff_t P, const int32_t* colOffsets, const float* colFractions,
                  float* out)
{
    for (int32_t j = 0; j < count; ++j) {
        const LagrangeCoefficients k(colFractions[j]);
        const T* p = row + colOffsets[j];
        for (int c = 0; c < C; ++c) {
            const float q0 = float(p[c - P]), q1 = float(p[c]), q2 = float(p[c + P]), q3 = float(p[c + 2 * P]);
            // d1, d2 and d3 are the forward differences of the four taps. For taps 0, 0, 1, 1 they
            // are 0, 1 and -2, and at fraction 0.5 the sum is 0 + 0.125 + 0.375 + 0 = 0.5.
            const float d1 = q1 - q0;
            const float d2 = (q2 - q1) - d1;
            const float d3 = (((q1 - q2) - q2) + q3) - d2;
            out[C * ptrdiff_t(j) + c] = ((q0 + k.c3 * d3) + k.c2 * d2) + k.c1 * d1;
        }
    }
}

// The same cubic as in LagrangePass, but with the differences and the final sum grouped in another
// order. Single-precision results depend on that order, so sharing one formula could change the
// last bits of the output.
inline float LagrangeBlendValue(const LagrangeCoefficients& k, float b0, float b1, float b2, float b3)
{
    const float d1 = b1 - b0;
    const float d2 = (b2 - d1) - b1;
    const float d3 = (((b3 - d2) - b2) - b2) + b1;
    return ((k.c3 * d3 + k.c2 * d2) + k.c1 * d1) + b0;
}

// One fraction serves the whole row, so the coefficients are computed once. The channels are
// treated alike, so count is in values and not in pixels.
template <typename T>
void LagrangeBlend(T* d, int32_t count, const float* b0, const float* b1, const float* b2, const float* b3, float t)
{
    const LagrangeCoefficients k(t);
    for (int32_t i = 0; i < count; ++i)
        StoreResized(d + i, LagrangeBlendValue(k, b0[i], b1[i], b2[i], b3[i]));
}

template <typename T>
void LagrangeBlendKeepAlpha(T* d, int32_t count, const float* b0, const float* b1, const float* b2,
                            const float* b3, float t)
{
    const LagrangeCoefficients k(t);
    for (int32_t j = 0; j < count; ++j)
        for (int c = 0; c < 3; ++c) {
            // The float rows hold three values per pixel and the destination four. Pixel 2 reads
            // values 6 to 8 and writes elements 8 to 10; element 11, the fourth channel, keeps
            // what it held.
            const int32_t i = 3 * j + c;
            StoreResized(d + 4 * j + c, LagrangeBlendValue(k, b0[i], b1[i], b2[i], b3[i]));
        }
}

template <typename T, bool OneChannel>
void LagrangeInterior(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                      const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowFractions,
                      const float* colFractions, float* const* buffers, int32_t pixelStride, int32_t channels)
{
    if (width < 1)
        return;
    const int layout = OneChannel ? 1 : channels == 3 ? 3 : 4;
    auto pass = [&](int32_t offset, float* out) {
        const T* row = src + offset;
        if (ResizeRowPassHook)
            ResizeRowPassHook(row);
        if (layout == 1)
            LagrangePass<T, 1>(row, width, 1, colOffsets, colFractions, out);
        else if (layout == 3)
            LagrangePass<T, 3>(row, width, pixelStride, colOffsets, colFractions, out);
        else
            LagrangePass<T, 4>(row, width, 4, colOffsets, colFractions, out);
    };
    // Three channels taken from four-channel pixels make the row unpacked: the buffers have no
    // place for the fourth channel, and the blend must step over it in the destination.
    const bool packed = OneChannel || pixelStride == channels;
    const int32_t count = OneChannel ? width : width * layout;
    RowWindow<4> window;
    window.Start(buffers, rowOffsets[0], srcStep, pass);
    T* d = dst;
    for (int32_t i = 0; i < height; ++i, d += dstStep) {
        // The window must move before the blend, so that the four slots belong to this row's
        // offset. The fraction is measured from slot 1: at 0 the blend returns window[1], and
        // towards 1 it approaches window[2].
        window.MoveTo(rowOffsets[i], pass);
        if (packed)
            LagrangeBlend(d, count, window[0], window[1], window[2], window[3], rowFractions[i]);
        else
            LagrangeBlendKeepAlpha(d, width, window[0], window[1], window[2], window[3], rowFractions[i]);
    }
}

// Picks the row filter by element type at compile time and by layout at run time. Only the
// three-channel filters get pixelStride, as only there may the source pixel be wider than the
// channels kept.
template <typename T>
void ClampedPass(const T* row, int layout, int32_t pixelStride, const int32_t* colOffsets,
                 const float* colWeights, float* out, int32_t width, int32_t leftMargin, int32_t srcWidth)
{
    if (ResizeRowPassHook)
        ResizeRowPassHook(row);
    if constexpr (std::is_same_v<T, uint8_t>) {
        if (layout == 1) LanczosRowPassClamped8uC1(row, colOffsets, colWeights, out, width, leftMargin, srcWidth);
        else if (layout == 3) LanczosRowPassClamped8uC3(row, pixelStride, colOffsets, colWeights, out, width, leftMargin, srcWidth);
        else LanczosRowPassClamped8uC4(row, colOffsets, colWeights, out, width, leftMargin, srcWidth);
    } else if constexpr (std::is_same_v<T, uint16_t>) {
        if (layout == 1) LanczosRowPassClamped16uC1(row, colOffsets, colWeights, out, width, leftMargin, srcWidth);
        else if (layout == 3) LanczosRowPassClamped16uC3(row, pixelStride, colOffsets, colWeights, out, width, leftMargin, srcWidth);
        else LanczosRowPassClamped16uC4(row, colOffsets, colWeights, out, width, leftMargin, srcWidth);
    } else {
        if (layout == 1) LanczosRowPassClamped32fC1(row, colOffsets, colWeights, out, width, leftMargin, srcWidth);
        else if (layout == 3) LanczosRowPassClamped32fC3(row, pixelStride, colOffsets, colWeights, out, width, leftMargin, srcWidth);
        else LanczosRowPassClamped32fC4(row, colOffsets, colWeights, out, width, leftMargin, srcWidth);
    }
}

// The packed blends take a count of values and the KeepAlpha ones a count of pixels, hence both
// count and width. The order of the slots in s must match that of the six weights.
template <typename T>
void LanczosBlendOf(T* d, bool packed, int32_t count, int32_t width, const float* w, float* const* s)
{
    if constexpr (std::is_same_v<T, uint8_t>) {
        if (packed) LanczosRowBlend8u(d, count, w, s[0], s[1], s[2], s[3], s[4], s[5]);
        else LanczosRowBlend8uC4KeepAlpha(d, width, w, s[0], s[1], s[2], s[3], s[4], s[5]);
    } else if constexpr (std::is_same_v<T, uint16_t>) {
        if (packed) LanczosRowBlend16u(d, count, w, s[0], s[1], s[2], s[3], s[4], s[5]);
        else LanczosRowBlend16uC4KeepAlpha(d, width, w, s[0], s[1], s[2], s[3], s[4], s[5]);
    } else {
        if (packed) LanczosRowBlend32f(d, count, w, s[0], s[1], s[2], s[3], s[4], s[5]);
        else LanczosRowBlend32fC4KeepAlpha(d, width, w, s[0], s[1], s[2], s[3], s[4], s[5]);
    }
}

template <typename T, bool OneChannel>
void LanczosClamped(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                    const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,
                    const float* colWeights, float* const* buffers, int32_t leftMargin, int32_t topMargin,
                    int32_t srcWidth, int32_t srcHeight, int32_t singleStep, int32_t pixelStride, int32_t channels)
{
    if (width < 1)
        return;
    const int layout = OneChannel ? 1 : channels == 3 ? 3 : 4;
    const bool packed = OneChannel || pixelStride == channels;
    const int32_t count = OneChannel ? width : width * layout;
    const int64_t S = srcStep;
    auto filter = [&](int64_t offset, float* out) {
        ClampedPass(src + offset, layout, pixelStride, colOffsets, colWeights, out, width, leftMargin, srcWidth);
    };
    auto copy = [&](const float* from, float* to) { CopyVector32f(from, to, count); };

    // The initial window around row 0: slots 1 .. 5 hold rows -2 .. 2, clamped.
    float* slot[6] = {buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5]};
    // Row 0 goes first because the branches below copy from it. Slot 0 stays unfilled: the first
    // destination row counts as a move, so turn(5) passes its buffer to slot 5, which is filled
    // before a blend reads it.
    filter(0, slot[3]);
    // Rows 1 and 2 fall back to the last readable row: with one source row both repeat row 0, with
    // two, row 2 repeats row 1.
    if (srcHeight == 1) {
        copy(slot[3], slot[4]);
        copy(slot[3], slot[5]);
    } else if (srcHeight == 2) {
        filter(S, slot[4]);
        copy(slot[4], slot[5]);
    } else {
        filter(S, slot[4]);
        filter(2 * S, slot[5]);
    }
    // The same holds before row 0: with no margin, rows -2 and -1 repeat row 0; with a margin of
    // one, row -2 repeats row -1; a larger margin needs no copy.
    if (topMargin == 0) {
        copy(slot[3], slot[1]);
        copy(slot[3], slot[2]);
    } else if (topMargin == 1) {
        filter(-S, slot[2]);
        copy(slot[2], slot[1]);
    } else {
        filter(-2 * S, slot[1]);
        filter(-S, slot[2]);
    }
    const bool forward = S > 0;
    // Set one element short of the first offset in the direction of travel, so the first
    // destination row passes the moved test and completes the window, yet does not count as a move
    // of two or more rows.
    int64_t last = forward ? int64_t(rowOffsets[0]) - 1 : int64_t(rowOffsets[0]) + 1;
    // True when at lies at least k source rows beyond last; with a negative step the offsets fall,
    // so the comparison turns round.
    auto movedBy = [&](int64_t at, int64_t k) { return forward ? at >= last + k * S : at <= last + k * S; };
    // Slots `from` .. 5 move down by one; the buffer that left slot `from` - 1
    // becomes slot `into`, the slots after it keep their rows.
    auto turn = [&](int into) {
        // Only pointers move: slots 1 to into shift down by one, and the buffer of slot 0, whose
        // row is no longer needed, becomes slot into for the caller to fill. From A B C D E F,
        // turn(4) makes B C D E A F.
        float* freed = slot[0];
        for (int k = 0; k < into; ++k)
            slot[k] = slot[k + 1];
        slot[into] = freed;
    };
    // Rows left before the last readable one (the clamp by equality).
    const int64_t lastRow = int64_t(srcHeight) - 1;
    // Gives the offset of the row that lies ahead rows further on, held at the last readable row.
    // With srcHeight 10 and S = 100, at = 800 is row 8 with one row left, so ahead = 3 gives 900.
    // Because of the equality tests, at must be an exact multiple of S; other offsets are not
    // clamped.
    auto clampedOffset = [&](int64_t at, int64_t ahead) {
        const int64_t rowsLeft = at == lastRow * S ? 0 : at == (lastRow - 1) * S ? 1 : at == (lastRow - 2) * S ? 2 : ahead;
        return at + (ahead < rowsLeft ? ahead : rowsLeft) * S;
    };

    T* d = dst;
    for (int32_t i = 0; i < height; ++i, d += dstStep) {
        const int64_t at = rowOffsets[i];
        // A row with the same offset as the one before reuses the window, and only the weights
        // change. An offset against the direction of travel also counts as not moved, so
        // rowOffsets must never turn back.
        const bool moved = forward ? at > last : at < last;
        // singleStep promises that neighbouring destination rows are at most one source row apart,
        // so one turn and one new row are enough; a larger jump would leave old rows in slots 0 to
        // 4.
        if (singleStep) {
            if (moved) {
                turn(5);
                // Row at + 3 exists only while at is before row srcHeight - 3. With ten rows, row
                // 6 still filters row 9, while row 7 repeats slot 4, which after the turn already
                // holds row 9.
                const bool readable = forward ? at < (int64_t(srcHeight) - 3) * S : at > (int64_t(srcHeight) - 3) * S;
                if (readable)
                    filter(at + 3 * S, slot[5]);
                else
                    copy(slot[4], slot[5]);
                last = at;
            }
        } else if (moved) {
            const bool by[7] = {true, true, movedBy(at, 2), movedBy(at, 3), movedBy(at, 4), movedBy(at, 5),
                                movedBy(at, 6)};
            // New rows are filled from slot 5 towards slot 0, one for each row moved, up to six.
            // Before a move of two from row r the slots hold r - 2 to r + 3; turn(5) brings in r +
            // 5, turn(4) puts r + 4 in front of it, and slots 0 to 3 keep r to r + 3 without
            // filtering.
            turn(5);
            filter(clampedOffset(at, 3), slot[5]);
            if (by[2]) {
                turn(4);
                filter(clampedOffset(at, 2), slot[4]);
            }
            if (by[3]) {
                turn(3);
                filter(clampedOffset(at, 1), slot[3]);
            }
            if (by[4]) {
                turn(2);
                // From here on no clamp is needed: the window has moved at least four rows, so
                // this row and, in the branches below, the two before it lie among the readable
                // rows from row 0 on.
                filter(at, slot[2]);
            }
            if (by[5]) {
                turn(1);
                filter(at - S, slot[1]);
            }
            if (by[6])
                filter(at - 2 * S, slot[0]);
            last = at;
        }
        LanczosBlendOf(d, packed, count, width, rowWeights + 6 * ptrdiff_t(i), slot);
    }
}

} // namespace

// Exports the templates above under one name per element type. The one- and four-channel passes
// fix the tap distance at 1 and 4; the three-channel one takes it from the caller, so it can also
// read four-channel pixels.
#define PRIM_ROW_CACHED(Type, T)                                                                   \
    void LagrangeRowPass##Type##C1(const T* srcRow, int32_t count, const int32_t* colOffsets,       \
                                   const float* colFractions, float* out)                          \
    {                                                                                               \
        LagrangePass<T, 1>(srcRow, count, 1, colOffsets, colFractions, out);                        \
    }                                                                                               \
    void LagrangeRowPass##Type##C3(const T* srcRow, int32_t count, int32_t pixelStride,             \
                                   const int32_t* colOffsets, const float* colFractions, float* out) \
    {                                                                                               \
        LagrangePass<T, 3>(srcRow, count, pixelStride, colOffsets, colFractions, out);              \
    }                                                                                               \
    void LagrangeRowPass##Type##C4(const T* srcRow, int32_t count, const int32_t* colOffsets,       \
                                   const float* colFractions, float* out)                          \
    {                                                                                               \
        LagrangePass<T, 4>(srcRow, count, 4, colOffsets, colFractions, out);                        \
    }                                                                                               \
    void LagrangeRowBlend##Type(T* dst, int32_t count, const float* b0, const float* b1,            \
                                const float* b2, const float* b3, float t)                          \
    {                                                                                               \
        LagrangeBlend(dst, count, b0, b1, b2, b3, t);                                               \
    }                                                                                               \
    void LagrangeRowBlend##Type##C4KeepAlpha(T* dst, int32_t count, const float* b0,                \
                                             const float* b1, const float* b2, const float* b3,     \
                                             float t)                                               \
    {                                                                                               \
        LagrangeBlendKeepAlpha(dst, count, b0, b1, b2, b3, t);                                      \
    }
PRIM_ROW_CACHED(8u, uint8_t)
PRIM_ROW_CACHED(16u, uint16_t)
PRIM_ROW_CACHED(32f, float)
#undef PRIM_ROW_CACHED

#define PRIM_LAGRANGE_INTERIOR(Type, T, Layout, OneChannel)                                        \
    void ResizeLagrangeInterior##Type##Layout(                                                      \
        const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,      \
        const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowFractions,            \
        const float* colFractions, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,         \
        float* rowBuffer3, int32_t pixelStride, int32_t channels)                                   \
    {                                                                                               \
        float* const buffers[4] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3};                 \
        LagrangeInterior<T, OneChannel>(src, dst, srcStep, dstStep, width, height, rowOffsets,      \
                                        colOffsets, rowFractions, colFractions, buffers,            \
                                        pixelStride, channels);                                     \
    }
PRIM_LAGRANGE_INTERIOR(8u, uint8_t, C1, true)
PRIM_LAGRANGE_INTERIOR(8u, uint8_t, Cn, false)
PRIM_LAGRANGE_INTERIOR(16u, uint16_t, C1, true)
PRIM_LAGRANGE_INTERIOR(16u, uint16_t, Cn, false)
PRIM_LAGRANGE_INTERIOR(32f, float, C1, true)
PRIM_LAGRANGE_INTERIOR(32f, float, Cn, false)
#undef PRIM_LAGRANGE_INTERIOR

#define PRIM_LANCZOS_CLAMPED(Type, T, Layout, OneChannel)                                          \
    void ResizeLanczosClamped##Type##Layout(                                                        \
        const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,      \
        const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,              \
        const float* colWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,           \
        float* rowBuffer3, float* rowBuffer4, float* rowBuffer5, int32_t leftMargin,                \
        int32_t topMargin, int32_t srcWidth, int32_t srcHeight, int32_t singleStep,                 \
        int32_t pixelStride, int32_t channels)                                                      \
    {                                                                                               \
        float* const buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2,                              \
                                   rowBuffer3, rowBuffer4, rowBuffer5};                             \
        LanczosClamped<T, OneChannel>(src, dst, srcStep, dstStep, width, height, rowOffsets,        \
                                      colOffsets, rowWeights, colWeights, buffers, leftMargin,      \
                                      topMargin, srcWidth, srcHeight, singleStep, pixelStride,      \
                                      channels);                                                    \
    }
PRIM_LANCZOS_CLAMPED(8u, uint8_t, C1, true)
PRIM_LANCZOS_CLAMPED(8u, uint8_t, Cn, false)
PRIM_LANCZOS_CLAMPED(16u, uint16_t, C1, true)
PRIM_LANCZOS_CLAMPED(16u, uint16_t, Cn, false)
PRIM_LANCZOS_CLAMPED(32f, float, C1, true)
PRIM_LANCZOS_CLAMPED(32f, float, Cn, false)
#undef PRIM_LANCZOS_CLAMPED

const RowCachedKernel RowCachedKernelTable[12] = {
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLagrangeInterior8uCn)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLagrangeInterior16uCn)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLagrangeInterior32fCn)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLagrangeInterior8uC1)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLagrangeInterior16uC1)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLagrangeInterior32fC1)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLanczosClamped8uCn)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLanczosClamped16uCn)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLanczosClamped32fCn)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLanczosClamped8uC1)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLanczosClamped16uC1)),
    reinterpret_cast<RowCachedKernel>(PRIM_RESIZE_SLOT(ResizeLanczosClamped32fC1)),
};

} // namespace prim::PRIM_VARIANT
