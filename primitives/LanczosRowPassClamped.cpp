// Six-tap Lanczos horizontal passes that clamp at the ends of the readable
// row: the weights of every tap that falls on or beyond an end pixel are
// added in tap order and multiply that pixel once, the other products are
// added from the lowest tap, and the end term comes first. The outputs run
// through fixed runs of one case each (left ends, interior, the last three
// pixels); an index that no later run takes ends the pass there.
#include "primitives/ResizeLanczosRows.h"
#include "primitives/RowCachedKernels.h"

#include <cstddef>
#include <type_traits>

namespace prim::PRIM_VARIANT {
namespace {

enum RunCase
{
    LeftZeroMargin0,  // x = 0, nothing readable before column 0
    LeftOneMargin0,   // x = 1, nothing readable before column 0
    LeftZeroMargin1,  // x = 0, one column readable before column 0
    Interior,
    RightThird,  // x = W - 3
    RightSecond, // x = W - 2
    RightLast,   // x = W - 1
};

template <typename T>
inline float S(const T* p)
{
    return static_cast<float>(*p);
}

// Channel c of the output with weights w at source pixel p (pointer to its
// channel c), pixels P elements apart.
template <typename T>
inline float Value(RunCase run, const T* p, ptrdiff_t P, const float* w)
{
    switch (run) {
    case LeftZeroMargin0:
        return ((w[0] + w[1]) + w[2]) * S(p) + ((S(p + P) * w[3] + S(p + 2 * P) * w[4]) + S(p + 3 * P) * w[5]);
    case LeftOneMargin0:
        return (w[0] + w[1]) * S(p - P) +
               (((S(p) * w[2] + S(p + P) * w[3]) + S(p + 2 * P) * w[4]) + S(p + 3 * P) * w[5]);
    case LeftZeroMargin1:
        return (w[0] + w[1]) * S(p - P) +
               (((S(p) * w[2] + S(p + P) * w[3]) + S(p + 2 * P) * w[4]) + S(p + 3 * P) * w[5]);
    case Interior:
        return ((((S(p - 2 * P) * w[0] + S(p - P) * w[1]) + S(p) * w[2]) + S(p + P) * w[3]) + S(p + 2 * P) * w[4]) +
               S(p + 3 * P) * w[5];
    case RightThird:
        return (w[4] + w[5]) * S(p + 2 * P) +
               (((S(p - 2 * P) * w[0] + S(p - P) * w[1]) + S(p) * w[2]) + S(p + P) * w[3]);
    case RightSecond:
        return ((w[3] + w[4]) + w[5]) * S(p + P) + ((S(p - 2 * P) * w[0] + S(p - P) * w[1]) + S(p) * w[2]);
    default:
        return (((w[2] + w[3]) + w[4]) + w[5]) * S(p) + (S(p - 2 * P) * w[0] + S(p - P) * w[1]);
    }
}

template <typename T, int C>
void InteriorRun(const T* row, ptrdiff_t P, const int32_t* colOffsets, const float* colWeights, float* out,
                 int32_t count)
{
    // The interleaved interior is the unclamped pass itself (same order).
    if constexpr (C == 3) {
        if constexpr (std::is_same_v<T, uint8_t>)
            LanczosRowPass8uC3(row, int32_t(P), colOffsets, colWeights, out, count);
        else if constexpr (std::is_same_v<T, uint16_t>)
            LanczosRowPass16uC3(row, int32_t(P), colOffsets, colWeights, out, count);
        else
            LanczosRowPass32fC3(row, int32_t(P), colOffsets, colWeights, out, count);
    } else if constexpr (C == 4) {
        if constexpr (std::is_same_v<T, uint8_t>)
            LanczosRowPass8uC4(row, colOffsets, colWeights, out, count);
        else if constexpr (std::is_same_v<T, uint16_t>)
            LanczosRowPass16uC4(row, colOffsets, colWeights, out, count);
        else
            LanczosRowPass32fC4(row, colOffsets, colWeights, out, count);
    } else {
        for (int32_t k = 0; k < count; ++k)
            out[k] = Value(Interior, row + colOffsets[k], 1, colWeights + 6 * k);
    }
}

template <typename T, int C>
void ClampedPass(const T* row, ptrdiff_t P, const int32_t* colOffsets, const float* colWeights, float* out,
                 int32_t width, int32_t leftMargin, int32_t srcWidth)
{
    RunCase runs[6];
    int count = 0;
    if (leftMargin == 0) {
        runs[count++] = LeftZeroMargin0;
        runs[count++] = LeftOneMargin0;
    } else if (leftMargin == 1) {
        runs[count++] = LeftZeroMargin1;
    }
    runs[count++] = Interior;
    runs[count++] = RightThird;
    runs[count++] = RightSecond;
    runs[count++] = RightLast;
    const int64_t W = srcWidth;
    auto takes = [&](RunCase run, int64_t x) {
        switch (run) {
        case LeftZeroMargin0:
        case LeftZeroMargin1: return x == 0;
        case LeftOneMargin0: return x == 1;
        case Interior: return x < W - 3;
        case RightThird: return x == W - 3;
        case RightSecond: return x == W - 2;
        default: return x == W - 1;
        }
    };
    int current = 0;
    int32_t k = 0;
    while (k < width) {
        const int64_t x = colOffsets[k] / P;
        while (current < count && !takes(runs[current], x))
            ++current;
        if (current == count)
            return;
        const RunCase run = runs[current];
        int32_t end = k + 1;
        while (end < width && takes(run, colOffsets[end] / P))
            ++end;
        if (run == Interior) {
            InteriorRun<T, C>(row, P, colOffsets + k, colWeights + 6 * ptrdiff_t(k), out + C * ptrdiff_t(k),
                              end - k);
        } else {
            for (int32_t j = k; j < end; ++j)
                for (int c = 0; c < C; ++c)
                    out[C * ptrdiff_t(j) + c] = Value(run, row + colOffsets[j] + c, P, colWeights + 6 * ptrdiff_t(j));
        }
        k = end;
    }
}

} // namespace

#define PRIM_CLAMPED_PASSES(Type, T)                                                               \
    void LanczosRowPassClamped##Type##C1(const T* srcRow, const int32_t* colOffsets,                \
                                         const float* colWeights, float* rowBuffer, int32_t width,  \
                                         int32_t leftMargin, int32_t srcWidth)                      \
    {                                                                                               \
        ClampedPass<T, 1>(srcRow, 1, colOffsets, colWeights, rowBuffer, width, leftMargin, srcWidth); \
    }                                                                                               \
    void LanczosRowPassClamped##Type##C3(const T* srcRow, int32_t pixelStride,                      \
                                         const int32_t* colOffsets, const float* colWeights,        \
                                         float* rowBuffer, int32_t width, int32_t leftMargin,       \
                                         int32_t srcWidth)                                          \
    {                                                                                               \
        ClampedPass<T, 3>(srcRow, pixelStride, colOffsets, colWeights, rowBuffer, width, leftMargin, \
                          srcWidth);                                                                \
    }                                                                                               \
    void LanczosRowPassClamped##Type##C4(const T* srcRow, const int32_t* colOffsets,                \
                                         const float* colWeights, float* rowBuffer, int32_t width,  \
                                         int32_t leftMargin, int32_t srcWidth)                      \
    {                                                                                               \
        ClampedPass<T, 4>(srcRow, 4, colOffsets, colWeights, rowBuffer, width, leftMargin, srcWidth); \
    }
PRIM_CLAMPED_PASSES(8u, uint8_t)
PRIM_CLAMPED_PASSES(16u, uint16_t)
PRIM_CLAMPED_PASSES(32f, float)
#undef PRIM_CLAMPED_PASSES

} // namespace prim::PRIM_VARIANT
