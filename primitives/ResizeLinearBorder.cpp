// Bilinear border kernels: the destination rows above the first source row or
// at or below the last one, and in the rows between, the columns left of the
// first source column or at or right of the last one. Every band pixel is a
// one-dimensional interpolation with its taps clamped into the image: along
// row 0 or the last row in the top and bottom bands, down column 0 or the last
// column in the left and right bands.
#include "primitives/ResizeKernels.h"

#include <cstddef>

namespace prim::PRIM_VARIANT {
namespace {

// Interpolation of a and b with the weight pair of a fraction: Q14 pairs for
// the integer types (no clamping needed: the result lies between a and b),
// (1 - t) * a + t * b for float.
struct FixedPair
{
    int32_t p, q;
    template <typename T>
    T Mix(T a, T b) const
    {
        return static_cast<T>((p * int32_t(a) + q * int32_t(b) + 8192) >> 14);
    }
};

struct FloatPair
{
    float t;
    float Mix(float a, float b) const { return (1.0f - t) * a + t * b; }
};

inline FixedPair ColumnPair(const int16_t* fractions, int32_t j)
{
    return {fractions[2 * j], fractions[2 * j + 1]};
}
inline FloatPair ColumnPair(const float* fractions, int32_t j)
{
    return {fractions[j]};
}
inline FixedPair RowPair(const int16_t* fractions, int32_t i)
{
    return {16384 - fractions[i], fractions[i]};
}
inline FloatPair RowPair(const float* fractions, int32_t i)
{
    return {fractions[i]};
}

template <typename T, typename F>
void LinearBorder(const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize,
                  int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,
                  const F* rowFractions, const F* colFractions, int32_t topOut, int32_t bottomOut,
                  int32_t leftOut, int32_t rightOut, bool oneChannel, int32_t pixelStride,
                  int32_t channels)
{
    // Elements between pixels and channels written per pixel.
    const int32_t P = oneChannel ? 1 : channels == 3 ? pixelStride : 4;
    const int nch = oneChannel ? 1 : channels == 3 ? 3 : 4;
    const int32_t lastColumn = (srcSize.width - 1) * P;
    const int32_t beforeLast = (srcSize.width - 2) * P;

    // A row of the top or bottom band: along one source row, columns clamped.
    auto alongRow = [&](const T* row, T* out) {
        for (int32_t j = 0; j < width; ++j) {
            const int32_t i = colOffsets[j];
            int32_t a = i, b = i + P;
            if (i < 0)
                a = b = 0;
            else if (i > beforeLast)
                a = b = lastColumn;
            const auto pair = ColumnPair(colFractions, j);
            T* o = out + ptrdiff_t(j) * P;
            for (int k = 0; k < nch; ++k)
                o[k] = pair.Mix(row[a + k], row[b + k]);
        }
    };
    // Columns of the left or right band in one middle row: down one column.
    auto downColumn = [&](int32_t r, int32_t column, T* out, int32_t from, int32_t to) {
        const T* upper = src + ptrdiff_t(rowOffsets[r]) + column;
        const T* lower = upper + srcStep;
        const auto pair = RowPair(rowFractions, r);
        T value[4];
        for (int k = 0; k < nch; ++k)
            value[k] = pair.Mix(upper[k], lower[k]);
        for (int32_t j = from; j < to; ++j)
            for (int k = 0; k < nch; ++k)
                out[ptrdiff_t(j) * P + k] = value[k];
    };

    T* row = dst;
    for (int32_t r = 0; r < topOut; ++r, row += dstStep)
        alongRow(src, row);
    const int32_t middleEnd = height - bottomOut;
    if (leftOut != 0)
        for (int32_t r = topOut; r < middleEnd; ++r)
            downColumn(r, 0, dst + ptrdiff_t(r) * dstStep, 0, leftOut);
    if (rightOut != 0)
        for (int32_t r = topOut; r < middleEnd; ++r)
            downColumn(r, lastColumn, dst + ptrdiff_t(r) * dstStep, width - rightOut, width);
    if (bottomOut != 0) {
        const T* lastRow = src + ptrdiff_t(srcSize.height - 1) * srcStep;
        for (int32_t r = middleEnd; r < height; ++r)
            alongRow(lastRow, dst + ptrdiff_t(r) * dstStep);
    }
}

} // namespace

#define PRIM_LINEAR_BORDER(Type, T, F, Layout, OneChannel)                                         \
    void ResizeLinearBorder##Type##Layout(                                                          \
        const T* src, T* dst, int32_t srcStep, int32_t dstStep, ImageSize srcSize, int32_t width,   \
        int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,                       \
        const F* rowFractions, const F* colFractions, int32_t topOut, int32_t bottomOut,            \
        int32_t leftOut, int32_t rightOut, int32_t pixelStride, int32_t channels)                   \
    {                                                                                               \
        LinearBorder<T, F>(src, dst, srcStep, dstStep, srcSize, width, height, rowOffsets,          \
                           colOffsets, rowFractions, colFractions, topOut, bottomOut, leftOut,      \
                           rightOut, OneChannel, pixelStride, channels);                            \
    }
PRIM_LINEAR_BORDER(8u, uint8_t, int16_t, C1, true)
PRIM_LINEAR_BORDER(8u, uint8_t, int16_t, Cn, false)
PRIM_LINEAR_BORDER(16u, uint16_t, int16_t, C1, true)
PRIM_LINEAR_BORDER(16u, uint16_t, int16_t, Cn, false)
PRIM_LINEAR_BORDER(16s, int16_t, int16_t, C1, true)
PRIM_LINEAR_BORDER(16s, int16_t, int16_t, Cn, false)
PRIM_LINEAR_BORDER(32f, float, float, C1, true)
PRIM_LINEAR_BORDER(32f, float, float, Cn, false)
#undef PRIM_LINEAR_BORDER

} // namespace prim::PRIM_VARIANT
