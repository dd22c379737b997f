// Cubic border kernels: the destination rows and columns whose four taps reach
// outside the source, with every tap clamped to the edge. Each edge has an
// outer band (coordinate beyond the edge pixel, index read as -1 or n - 1)
// and a second band (index 0 or n - 2). Top rows and left and right columns
// take their level from the counts and merge the weights of taps that land
// on the same edge row or column; the columns of top and bottom rows and the
// rows of bottom rows are clamped from their index tables, one product per
// tap. A coordinate further out than one pixel keeps its own fraction with
// the tap pattern of index -1 or n - 1: such a row or column is interpolated
// as if it lay between the edge pixel and the one beyond.
//
// Every channel of an interleaved pixel is computed as the one-channel kernel
// computes a pixel, in the same order, so the layouts agree to the bit.
#include "primitives/ResizeKernels.h"
#include "primitives/ResizeStore.h"

#include <cstddef>

namespace prim::PRIM_VARIANT {
namespace {

template <typename T>
inline float At(const T* p)
{
    return static_cast<float>(*p);
}

// Channels values per pixel, pixels P elements apart.
template <typename T, int Channels>
class CubicBorder
{
public:
    CubicBorder(const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize, int32_t width,
                int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,
                const float* colWeights, int32_t P)
        : src_(src), dst_(dst), S_(srcStep), D_(dstStep), w_(srcSize.width), h_(srcSize.height),
          W_(width), H_(height), rowOffsets_(rowOffsets), colOffsets_(colOffsets), rw_(rowWeights),
          cw_(colWeights), P_(P)
    {
    }

    void Run(int32_t top1, int32_t bottom1, int32_t left1, int32_t right1, int32_t top2, int32_t bottom2,
             int32_t left2, int32_t right2)
    {
        if (top1 != 0 || top2 != 0) {
            for (int32_t r = 0; r < top1; ++r)
                TopRow(r, true);
            for (int32_t r = top1; r < top2; ++r)
                TopRow(r, false);
        }
        const int32_t middleEnd = H_ - bottom2;
        if (left1 != 0 || left2 != 0)
            for (int32_t r = top2; r < middleEnd; ++r)
                SideColumns(r, 0, 0, left2, left1);
        if (right1 != 0 || right2 != 0)
            for (int32_t r = top2; r < middleEnd; ++r)
                SideColumns(r, 1, W_ - right2, W_, W_ - right1);
        if (bottom1 != 0 || bottom2 != 0)
            for (int32_t r = middleEnd < top2 ? top2 : middleEnd; r < H_; ++r)
                BottomRow(r);
    }

private:
    // Element offsets of the four column taps of destination column j.
    void ColumnTaps(int32_t j, int32_t t[4]) const
    {
        const int32_t o = colOffsets_[j];
        const int32_t P = P_;
        const int32_t beforeLast = (w_ - 2) * P;
        if (o < 0) {
            t[0] = t[1] = t[2] = 0;
            t[3] = P;
        } else if (o == 0) {
            t[0] = t[1] = 0;
            t[2] = P;
            t[3] = 2 * P;
        } else if (o > beforeLast) {
            t[0] = beforeLast;
            t[1] = t[2] = t[3] = beforeLast + P;
        } else if (o == beforeLast) {
            t[0] = beforeLast - P;
            t[1] = beforeLast;
            t[2] = t[3] = beforeLast + P;
        } else {
            t[0] = o - P;
            t[1] = o;
            t[2] = o + P;
            t[3] = o + 2 * P;
        }
    }

    const T* SourceRow(int32_t k) const { return src_ + ptrdiff_t(k) * S_; }
    T* DestinationRow(int32_t r) const { return dst_ + ptrdiff_t(r) * D_; }

    // Horizontal sum over clamped column taps, last tap first ...
    static float Across(const T* row, const int32_t t[4], const float* cw)
    {
        return ((At(row + t[3]) * cw[3] + At(row + t[2]) * cw[2]) + At(row + t[1]) * cw[1]) +
               At(row + t[0]) * cw[0];
    }
    // ... or, for the second row tap of a bottom row, tap 1 first.
    static float AcrossFromTapOne(const T* row, const int32_t t[4], const float* cw)
    {
        return ((At(row + t[1]) * cw[1] + At(row + t[2]) * cw[2]) + At(row + t[3]) * cw[3]) +
               At(row + t[0]) * cw[0];
    }

    // Rows above the second source row: source rows 0 and 1 (outer band) or
    // 0, 1 and 2 (second band), row weights merged on row 0.
    void TopRow(int32_t r, bool outer) const
    {
        const float* rw = rw_ + 4 * r;
        const T* row0 = SourceRow(0);
        const T* row1 = SourceRow(1);
        const T* row2 = SourceRow(2);
        T* out = DestinationRow(r);
        for (int32_t j = 0; j < W_; ++j) {
            int32_t t[4];
            ColumnTaps(j, t);
            const float* cw = cw_ + 4 * j;
            for (int c = 0; c < Channels; ++c) {
                const float h0 = Across(row0 + c, t, cw);
                const float h1 = Across(row1 + c, t, cw);
                float v;
                if (outer) {
                    v = h1 * rw[3] + h0 * ((rw[0] + rw[1]) + rw[2]);
                } else {
                    const float h2 = Across(row2 + c, t, cw);
                    v = (h1 * rw[2] + h2 * rw[3]) + h0 * (rw[0] + rw[1]);
                }
                StoreResized(out + ptrdiff_t(j) * P_ + c, v);
            }
        }
    }

    // Rows at or below the second last source row, their level from the row
    // index: beyond n - 2 the outer band (rows n - 2, n - 1, n - 1, n - 1),
    // else the second band (rows n - 3, n - 2, n - 1, n - 1).
    void BottomRow(int32_t r) const
    {
        const float* rw = rw_ + 4 * r;
        const int64_t limit = int64_t(h_ - 2) * S_;
        const int64_t o = rowOffsets_[r];
        const bool outer = S_ > 0 ? o > limit : o < limit;
        const T* r0 = SourceRow(outer ? h_ - 2 : h_ - 3);
        const T* r1 = SourceRow(outer ? h_ - 1 : h_ - 2);
        const T* last = SourceRow(h_ - 1);
        T* out = DestinationRow(r);
        for (int32_t j = 0; j < W_; ++j) {
            int32_t t[4];
            ColumnTaps(j, t);
            const float* cw = cw_ + 4 * j;
            for (int c = 0; c < Channels; ++c) {
                const float h0 = Across(r0 + c, t, cw);
                const float h1 = AcrossFromTapOne(r1 + c, t, cw);
                const float hLast = Across(last + c, t, cw);  // row taps 2 and 3
                const float v = ((h1 * rw[1] + hLast * rw[2]) + hLast * rw[3]) + h0 * rw[0];
                StoreResized(out + ptrdiff_t(j) * P_ + c, v);
            }
        }
    }

    // Columns begin .. end - 1 of middle row r in the left (side 0) or right
    // (side 1) band, from the four source rows of the row's index. Left: the
    // columns before `boundary` are the outer band (source columns 0 and 1),
    // the others the second band (0, 1, 2). Right: the columns from `boundary`
    // on are the outer band (w - 2, w - 1), the others the second band
    // (w - 3 .. w - 1). Column weights merged on the edge column.
    void SideColumns(int32_t r, int side, int32_t begin, int32_t end, int32_t boundary) const
    {
        const float* rw = rw_ + 4 * r;
        const T* rows[4];
        const ptrdiff_t o = rowOffsets_[r];
        for (int k = 0; k < 4; ++k)
            rows[k] = src_ + o + ptrdiff_t(k - 1) * S_;
        T* out = DestinationRow(r);
        const int32_t P = P_;
        const int32_t e0 = side == 0 ? 0 : (w_ - 3) * P;  // the three edge columns
        const int32_t e1 = e0 + P, e2 = e0 + 2 * P;
        for (int32_t j = begin; j < end; ++j) {
            const float* cw = cw_ + 4 * j;
            const bool outer = side == 0 ? j < boundary : j >= boundary;
            for (int c = 0; c < Channels; ++c) {
                float h[4];
                for (int k = 0; k < 4; ++k) {
                    const T* row = rows[k] + c;
                    if (side == 0 && outer)
                        h[k] = At(row + e1) * cw[3] + At(row + e0) * ((cw[0] + cw[1]) + cw[2]);
                    else if (side == 0)
                        h[k] = (At(row + e1) * cw[2] + At(row + e2) * cw[3]) + At(row + e0) * (cw[0] + cw[1]);
                    else if (outer)
                        h[k] = At(row + e2) * ((cw[1] + cw[2]) + cw[3]) + At(row + e1) * cw[0];
                    else
                        h[k] = (At(row + e1) * cw[1] + At(row + e2) * (cw[2] + cw[3])) + At(row + e0) * cw[0];
                }
                const float v = ((h[1] * rw[1] + h[2] * rw[2]) + h[3] * rw[3]) + h[0] * rw[0];
                StoreResized(out + ptrdiff_t(j) * P + c, v);
            }
        }
    }

    const T* src_;
    T* dst_;
    int32_t S_, D_, w_, h_, W_, H_;
    const int32_t* rowOffsets_;
    const int32_t* colOffsets_;
    const float* rw_;
    const float* cw_;
    int32_t P_;
};

template <typename T>
void CubicBorderBands(const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize,
                       int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,
                       const float* rowWeights, const float* colWeights, int32_t topOut, int32_t bottomOut,
                       int32_t leftOut, int32_t rightOut, int32_t topBand1, int32_t bottomBand1,
                       int32_t leftBand1, int32_t rightBand1, bool oneChannel, int32_t pixelStride,
                       int32_t channels)
{
    // Three channels sit pixelStride apart (3, or 4 leaving the fourth element
    // alone); any other count of an interleaved image is four channels, four
    // elements apart.
    auto run = [&](auto border) {
        border.Run(topOut, bottomOut, leftOut, rightOut, topBand1, bottomBand1, leftBand1, rightBand1);
    };
    if (oneChannel)
        run(CubicBorder<T, 1>(src, dst, srcStep, dstStep, srcSize, width, height, rowOffsets, colOffsets,
                              rowWeights, colWeights, 1));
    else if (channels == 3)
        run(CubicBorder<T, 3>(src, dst, srcStep, dstStep, srcSize, width, height, rowOffsets, colOffsets,
                              rowWeights, colWeights, pixelStride));
    else
        run(CubicBorder<T, 4>(src, dst, srcStep, dstStep, srcSize, width, height, rowOffsets, colOffsets,
                              rowWeights, colWeights, 4));
}

} // namespace

#define PRIM_CUBIC_BORDER(Type, T, Layout, OneChannel)                                             \
    void ResizeCubicBorder##Type##Layout(                                                           \
        const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize, int32_t width,   \
        int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,                       \
        const float* rowWeights, const float* colWeights, int32_t topOut, int32_t bottomOut,        \
        int32_t leftOut, int32_t rightOut, int32_t topBand1, int32_t bottomBand1,                   \
        int32_t leftBand1, int32_t rightBand1, int32_t pixelStride, int32_t channels)               \
    {                                                                                               \
        CubicBorderBands<T>(src, dst, srcStep, dstStep, srcSize, width, height, rowOffsets,        \
                             colOffsets, rowWeights, colWeights, topOut, bottomOut, leftOut,        \
                             rightOut, topBand1, bottomBand1, leftBand1, rightBand1, OneChannel,    \
                             pixelStride, channels);                                                \
    }
PRIM_CUBIC_BORDER(8u, uint8_t, C1, true)
PRIM_CUBIC_BORDER(8u, uint8_t, Cn, false)
PRIM_CUBIC_BORDER(16u, uint16_t, C1, true)
PRIM_CUBIC_BORDER(16u, uint16_t, Cn, false)
PRIM_CUBIC_BORDER(32f, float, C1, true)
PRIM_CUBIC_BORDER(32f, float, Cn, false)
PRIM_CUBIC_BORDER(16s, int16_t, C1, true)
PRIM_CUBIC_BORDER(16s, int16_t, Cn, false)
#undef PRIM_CUBIC_BORDER

} // namespace prim::PRIM_VARIANT
