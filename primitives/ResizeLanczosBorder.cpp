// Lanczos border kernels: the destination rows and columns whose six taps
// reach outside the source, with every tap clamped to the edge. Each edge has
// three levels: the outer band (index read as -1 or n - 1), the second band
// (index 0 or n - 2) and the inner band (index 1 or n - 3). Top rows and left
// and right columns take their level from the counts and merge the weights of
// taps that land on the same edge row or column; the columns of top and
// bottom rows and the rows of bottom rows are clamped from their index
// tables, one product per tap. A coordinate further out than one pixel keeps
// its own fraction with the tap pattern of index -1 or n - 1.
//
// Sums: each row term is a horizontal sum of its column terms, added in
// column-tap order (the row i + 3 of the left inner band adds them from the
// last tap down); the row terms are added in the order w1, w2, w3, w5, w4, w0,
// with a term merged onto the first row last. Every channel of an interleaved
// pixel is computed as the one-channel kernel computes a pixel, in the same
// order, so the layouts agree to the bit.
#include "primitives/ResizeKernels.h"
#include "primitives/ResizeStore.h"

#include <cstddef>

namespace prim::PRIM_VARIANT {
namespace {

// Up to six (element offset, weight) pairs, summed in their order.
struct Terms
{
    int n = 0;
    ptrdiff_t offset[6];
    float weight[6];
    void Add(ptrdiff_t o, float w)
    {
        offset[n] = o;
        weight[n] = w;
        ++n;
    }
};

// The six positions of tap case of index value o (a multiple of unit) in a
// dimension of n, as multiples of unit: cases tested in a fixed order.
inline void TapCase(int64_t o, int64_t unit, int32_t n, int64_t pos[6])
{
    const int64_t last = n - 1;
    int64_t first;  // position of tap 0 when nothing is clamped
    if (o < 0) {
        pos[0] = pos[1] = pos[2] = pos[3] = 0, pos[4] = 1, pos[5] = 2;
    } else if (o == 0) {
        pos[0] = pos[1] = pos[2] = 0, pos[3] = 1, pos[4] = 2, pos[5] = 3;
    } else if (o < 2 * unit) {
        pos[0] = pos[1] = 0, pos[2] = 1, pos[3] = 2, pos[4] = 3, pos[5] = 4;
    } else if (o >= last * unit) {
        pos[0] = last - 2, pos[1] = last - 1, pos[2] = pos[3] = pos[4] = pos[5] = last;
    } else if (o >= (last - 1) * unit) {
        pos[0] = last - 3, pos[1] = last - 2, pos[2] = last - 1, pos[3] = pos[4] = pos[5] = last;
    } else if (o < (last - 2) * unit) {
        first = o / unit - 2;
        for (int k = 0; k < 6; ++k)
            pos[k] = first + k;
    } else {
        pos[0] = last - 4, pos[1] = last - 3, pos[2] = last - 2, pos[3] = last - 1, pos[4] = pos[5] = last;
    }
}

template <typename T>
inline float At(const T* p)
{
    return static_cast<float>(*p);
}

// Channels values per pixel, pixels P elements apart.
template <typename T, int Channels>
class LanczosBorder
{
public:
    LanczosBorder(const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize, int32_t width,
                  int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,
                  const float* colWeights, const float* rowWeights, int32_t P)
        : src_(src), dst_(dst), S_(srcStep), D_(dstStep), w_(srcSize.width), h_(srcSize.height),
          W_(width), H_(height), rowOffsets_(rowOffsets), colOffsets_(colOffsets), cw_(colWeights),
          rw_(rowWeights), P_(P)
    {
    }

    void Run(const int32_t top[3], const int32_t bottom[3], const int32_t left[3], const int32_t right[3])
    {
        if (top[0] != 0 || top[1] != 0 || top[2] != 0)
            EdgeRows(0, top[2], 0, [&](int32_t r) {
                return TopRows(r, r < top[0] ? 0 : r < top[1] ? 1 : 2);
            });
        const int32_t middleEnd = H_ - bottom[2];
        if (left[0] != 0 || left[1] != 0 || left[2] != 0)
            for (int32_t r = top[2]; r < middleEnd; ++r)
                for (int level = 0; level < 3; ++level)
                    for (int32_t j = level == 0 ? 0 : left[level - 1]; j < left[level]; ++j)
                        SidePixel(r, j, LeftColumns(j, level), level == 2);
        if (right[0] != 0 || right[1] != 0 || right[2] != 0)
            for (int32_t r = top[2]; r < middleEnd; ++r)
                for (int level = 2; level >= 0; --level)
                    for (int32_t j = W_ - right[level]; j < (level == 0 ? W_ : W_ - right[level - 1]); ++j)
                        SidePixel(r, j, RightColumns(j, level), false);
        if ((bottom[0] != 0 || bottom[1] != 0 || bottom[2] != 0) && bottom[2] > 0)
            EdgeRows(middleEnd < top[2] ? top[2] : middleEnd, H_, h_ - 5, [&](int32_t r) { return BottomRows(r); });
    }

private:
    // Rows of the top band at a level (0 outer, 1 second, 2 inner), row 0
    // taking the merged weights, its term last.
    Terms TopRows(int32_t r, int level) const
    {
        const float* w = rw_ + 6 * ptrdiff_t(r);
        const ptrdiff_t S = S_;
        Terms t;
        if (level == 0) {
            t.Add(2 * S, w[5]);
            t.Add(S, w[4]);
            t.Add(0, ((w[0] + w[1]) + w[2]) + w[3]);
        } else if (level == 1) {
            t.Add(S, w[3]);
            t.Add(3 * S, w[5]);
            t.Add(2 * S, w[4]);
            t.Add(0, (w[0] + w[1]) + w[2]);
        } else {
            t.Add(S, w[2]);
            t.Add(2 * S, w[3]);
            t.Add(4 * S, w[5]);
            t.Add(3 * S, w[4]);
            t.Add(0, w[0] + w[1]);
        }
        return t;
    }

    // Six source rows (element offsets of taps 0 .. 5) in the vertical order.
    Terms SixRows(const ptrdiff_t rows[6], const float* w) const
    {
        Terms t;
        static const int order[6] = {1, 2, 3, 5, 4, 0};
        for (int k : order)
            t.Add(rows[k], w[k]);
        return t;
    }

    Terms BottomRows(int32_t r) const
    {
        const int64_t o = rowOffsets_[r];
        const int64_t S = S_;
        const int64_t last = h_ - 1;
        int64_t pos[6];
        if (o == (last - 1) * S) {
            const int64_t p[6] = {last - 3, last - 2, last - 1, last, last, last};
            for (int k = 0; k < 6; ++k)
                pos[k] = p[k];
        } else if (o == (last - 2) * S) {
            const int64_t p[6] = {last - 4, last - 3, last - 2, last - 1, last, last};
            for (int k = 0; k < 6; ++k)
                pos[k] = p[k];
        } else {
            const int64_t p[6] = {last - 2, last - 1, last, last, last, last};
            for (int k = 0; k < 6; ++k)
                pos[k] = p[k];
        }
        ptrdiff_t rows[6];
        for (int k = 0; k < 6; ++k)
            rows[k] = ptrdiff_t(pos[k] * S);
        return SixRows(rows, rw_ + 6 * ptrdiff_t(r));
    }

    // Column terms of a top or bottom band column: its tap case, repeated taps.
    Terms CaseColumns(int32_t j) const
    {
        int64_t pos[6];
        TapCase(colOffsets_[j], P_, w_, pos);
        const float* w = cw_ + 6 * ptrdiff_t(j);
        Terms t;
        for (int k = 0; k < 6; ++k)
            t.Add(ptrdiff_t(pos[k] * P_), w[k]);
        return t;
    }

    Terms LeftColumns(int32_t j, int level) const
    {
        const float* w = cw_ + 6 * ptrdiff_t(j);
        const ptrdiff_t P = P_;
        Terms t;
        if (level == 0) {
            t.Add(0, ((w[0] + w[1]) + w[2]) + w[3]);
            t.Add(P, w[4]);
            t.Add(2 * P, w[5]);
        } else if (level == 1) {
            t.Add(0, (w[0] + w[1]) + w[2]);
            t.Add(P, w[3]);
            t.Add(2 * P, w[4]);
            t.Add(3 * P, w[5]);
        } else {
            t.Add(0, w[0] + w[1]);
            for (int k = 2; k < 6; ++k)
                t.Add((k - 1) * P, w[k]);
        }
        return t;
    }

    Terms RightColumns(int32_t j, int level) const
    {
        const float* w = cw_ + 6 * ptrdiff_t(j);
        const ptrdiff_t P = P_, last = ptrdiff_t(w_ - 1) * P;
        Terms t;
        if (level == 0) {
            t.Add(last - 2 * P, w[0]);
            t.Add(last - P, w[1]);
            t.Add(last, ((w[2] + w[3]) + w[4]) + w[5]);
        } else if (level == 1) {
            t.Add(last - 3 * P, w[0]);
            t.Add(last - 2 * P, w[1]);
            t.Add(last - P, w[2]);
            t.Add(last, (w[3] + w[4]) + w[5]);
        } else {
            for (int k = 0; k < 4; ++k)
                t.Add(last - (4 - k) * P, w[k]);
            t.Add(last, w[4] + w[5]);
        }
        return t;
    }

    // Horizontal sum of one row over its column terms, in their order or
    // (reversed) from the last term down.
    static float Across(const T* row, const Terms& cols, bool reversed)
    {
        if (reversed) {
            float h = At(row + cols.offset[cols.n - 1]) * cols.weight[cols.n - 1];
            for (int k = cols.n - 2; k >= 0; --k)
                h = h + At(row + cols.offset[k]) * cols.weight[k];
            return h;
        }
        float h = At(row + cols.offset[0]) * cols.weight[0];
        for (int k = 1; k < cols.n; ++k)
            h = h + At(row + cols.offset[k]) * cols.weight[k];
        return h;
    }

    // The value of channel c: row terms in their order; reverseRow is the row
    // offset whose horizontal sum runs backwards (only the left inner band
    // has one).
    float Value(const Terms& rows, const Terms& cols, int c, bool reverse, ptrdiff_t reverseRow) const
    {
        float v = 0.0f;
        for (int k = 0; k < rows.n; ++k) {
            const T* row = src_ + rows.offset[k] + c;
            const float term = Across(row, cols, reverse && rows.offset[k] == reverseRow) * rows.weight[k];
            v = k == 0 ? term : v + term;
        }
        return v;
    }

    // Rows begin .. end - 1 of the top or bottom band, whose row terms
    // (rowsOf(r)) read only the five source rows from firstRow on. The
    // horizontal sum of a source row over a column's terms does not depend on
    // the destination row: it is formed once per column and source row (in a
    // chunk of columns) and shared by every row of the band, with the same
    // operations as Value.
    template <class RowsOf>
    void EdgeRows(int32_t begin, int32_t end, int32_t firstRow, RowsOf rowsOf) const
    {
        constexpr int32_t Chunk = 64;
        float across[5][Chunk][Channels];
        for (int32_t j0 = 0; j0 < W_; j0 += Chunk) {
            const int32_t j1 = j0 + Chunk < W_ ? j0 + Chunk : W_;
            for (int32_t j = j0; j < j1; ++j) {
                const Terms cols = CaseColumns(j);
                for (int q = 0; q < 5; ++q)
                    for (int c = 0; c < Channels; ++c)
                        across[q][j - j0][c] = Across(src_ + ptrdiff_t(firstRow + q) * S_ + c, cols, false);
            }
            for (int32_t r = begin; r < end; ++r) {
                const Terms rows = rowsOf(r);
                int q[6];
                for (int k = 0; k < rows.n; ++k)
                    q[k] = int(rows.offset[k] / S_) - firstRow;
                T* out = dst_ + ptrdiff_t(r) * D_;
                for (int32_t j = j0; j < j1; ++j)
                    for (int c = 0; c < Channels; ++c) {
                        float v = across[q[0]][j - j0][c] * rows.weight[0];
                        for (int k = 1; k < rows.n; ++k)
                            v = v + across[q[k]][j - j0][c] * rows.weight[k];
                        StoreResized(out + ptrdiff_t(j) * P_ + c, v);
                    }
            }
        }
    }

    // A pixel of a middle row in a side band: the six rows of the row's index,
    // unclamped.
    void SidePixel(int32_t r, int32_t j, const Terms& cols, bool leftInner) const
    {
        const ptrdiff_t o = rowOffsets_[r];
        ptrdiff_t sixRows[6];
        for (int k = 0; k < 6; ++k)
            sixRows[k] = o + ptrdiff_t(k - 2) * S_;
        const Terms rows = SixRows(sixRows, rw_ + 6 * ptrdiff_t(r));
        T* out = dst_ + ptrdiff_t(r) * D_ + ptrdiff_t(j) * P_;
        for (int c = 0; c < Channels; ++c)
            StoreResized(out + c, Value(rows, cols, c, leftInner, sixRows[5]));
    }

    const T* src_;
    T* dst_;
    int32_t S_, D_, w_, h_, W_, H_;
    const int32_t* rowOffsets_;
    const int32_t* colOffsets_;
    const float* cw_;
    const float* rw_;
    int32_t P_;
};

template <typename T>
void LanczosBorderBands(const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize,
                        int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,
                        const float* colWeights, const float* rowWeights, const int32_t top[3],
                        const int32_t bottom[3], const int32_t left[3], const int32_t right[3],
                        bool oneChannel, int32_t pixelStride, int32_t channels)
{
    // Three channels sit pixelStride apart (3, or 4 leaving the fourth element
    // alone); any other count of an interleaved image is four channels, four
    // elements apart.
    auto run = [&](auto border) { border.Run(top, bottom, left, right); };
    if (oneChannel)
        run(LanczosBorder<T, 1>(src, dst, srcStep, dstStep, srcSize, width, height, rowOffsets, colOffsets,
                                colWeights, rowWeights, 1));
    else if (channels == 3)
        run(LanczosBorder<T, 3>(src, dst, srcStep, dstStep, srcSize, width, height, rowOffsets, colOffsets,
                                colWeights, rowWeights, pixelStride));
    else
        run(LanczosBorder<T, 4>(src, dst, srcStep, dstStep, srcSize, width, height, rowOffsets, colOffsets,
                                colWeights, rowWeights, 4));
}

} // namespace

#define PRIM_LANCZOS_BORDER(Type, T, Layout, OneChannel)                                           \
    void ResizeLanczosBorder##Type##Layout(                                                         \
        const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize, int32_t width,   \
        int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,                       \
        const float* colWeights, const float* rowWeights, int32_t topOut, int32_t bottomOut,        \
        int32_t leftOut, int32_t rightOut, int32_t topBand1, int32_t bottomBand1,                   \
        int32_t leftBand1, int32_t rightBand1, int32_t topBand2, int32_t bottomBand2,               \
        int32_t leftBand2, int32_t rightBand2, int32_t pixelStride, int32_t channels)               \
    {                                                                                               \
        const int32_t top[3] = {topOut, topBand1, topBand2};                                        \
        const int32_t bottom[3] = {bottomOut, bottomBand1, bottomBand2};                            \
        const int32_t left[3] = {leftOut, leftBand1, leftBand2};                                    \
        const int32_t right[3] = {rightOut, rightBand1, rightBand2};                                \
        LanczosBorderBands<T>(src, dst, srcStep, dstStep, srcSize, width, height, rowOffsets,      \
                              colOffsets, colWeights, rowWeights, top, bottom, left, right,        \
                              OneChannel, pixelStride, channels);                                  \
    }
PRIM_LANCZOS_BORDER(8u, uint8_t, C1, true)
PRIM_LANCZOS_BORDER(8u, uint8_t, Cn, false)
PRIM_LANCZOS_BORDER(16u, uint16_t, C1, true)
PRIM_LANCZOS_BORDER(16u, uint16_t, Cn, false)
PRIM_LANCZOS_BORDER(32f, float, C1, true)
PRIM_LANCZOS_BORDER(32f, float, Cn, false)
PRIM_LANCZOS_BORDER(16s, int16_t, C1, true)
PRIM_LANCZOS_BORDER(16s, int16_t, Cn, false)
#undef PRIM_LANCZOS_BORDER

} // namespace prim::PRIM_VARIANT
