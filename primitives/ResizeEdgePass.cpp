// Edge passes of the resizer: with an edge flag the set-up narrows the
// rectangle to the pixels the mapped source region covers fully; these passes
// then write the one-pixel ring just outside it, each ring pixel from its
// neighbour inside the rectangle (the diagonal one at a corner) in proportion
// to the part of it the mapped region covers. Blend mixes with what the ring
// pixel held; fade scales towards zero. Every channel, a fourth one included,
// is treated alike. The set-up keeps the ring inside the destination region:
// a side whose coverage is 0 is not written, nor are its corners.
#include "primitives/ResizeKernels.h"
#include "primitives/ResizeStore.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace prim::PRIM_VARIANT {
namespace {

// The covered part of a ring pixel from the fractional parts of the edges.
struct Coverage
{
    double left, right, top, bottom;
};

inline double Fraction(double e)
{
    return e - double(static_cast<int32_t>(e));
}

Coverage CoverageOf(double mappedLeft, double mappedRight, double mappedTop, double mappedBottom)
{
    const double fl = Fraction(mappedLeft), fr = Fraction(mappedRight);
    const double ft = Fraction(mappedTop), fb = Fraction(mappedBottom);
    Coverage c;
    c.left = fl > 1e-10 ? 1.0 - fl : 0.0;
    c.top = ft > 1e-10 ? 1.0 - ft : 0.0;
    c.right = fr + 1e-10 < 1.0 ? fr : 0.0;
    c.bottom = fb + 1e-10 < 1.0 ? fb : 0.0;
    return c;
}

template <typename T, bool Fade>
inline void EdgeElement(T* ring, const T* inner, float c)
{
    if constexpr (std::is_same_v<T, float>) {
        *ring = Fade ? *inner * c : (*inner - *ring) * c + *ring;
    } else {
        const float v = Fade ? float(*inner) * c
                             : float(int32_t(*inner) - int32_t(*ring)) * c + float(*ring);
        StoreResized(ring, v);
    }
}

template <typename T>
inline T* Row(T* p, int32_t step, ptrdiff_t y)
{
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(p) + y * ptrdiff_t(step));
}

// One ring row of width pixels from the inner row, plain loop.
template <typename T, int Channels, bool Fade>
void RingRowPlain(T* ring, const T* inner, int32_t width, float c)
{
    for (int32_t j = 0; j < width; ++j)
        for (int k = 0; k < Channels; ++k)
            EdgeElement<T, Fade>(ring + Channels * j + k, inner + Channels * j + k, c);
}

// 32f one channel: a scalar head up to a 16-byte boundary of the ring row,
// blocks of eight, a scalar tail; the plain loop where the row is not 4-byte
// aligned, too short, or too close to the inner row.
template <bool Fade>
void RingRow32fC1(float* ring, const float* inner, int32_t width, float c)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ring);
    const int32_t head = int32_t(((16 - (address & 15)) & 15) / 4);
    const ptrdiff_t apart = reinterpret_cast<const uint8_t*>(inner) - reinterpret_cast<const uint8_t*>(ring);
    const ptrdiff_t distance = apart < 0 ? -apart : apart;
    if ((address & 3) != 0 || width - head < 8 || (Fade && width <= 6) || distance <= ptrdiff_t(width) * 4) {
        RingRowPlain<float, 1, Fade>(ring, inner, width, c);
        return;
    }
    RingRowPlain<float, 1, Fade>(ring, inner, head, c);
    const __m128 cc = _mm_set1_ps(c);
    int32_t j = head;
    for (; j + 8 <= width; j += 8)
        for (int half = 0; half < 8; half += 4) {
            const __m128 in = _mm_loadu_ps(inner + j + half);
            if (Fade) {
                _mm_store_ps(ring + j + half, _mm_mul_ps(in, cc));
            } else {
                const __m128 old = _mm_load_ps(ring + j + half);
                _mm_store_ps(ring + j + half, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(in, old), cc), old));
            }
        }
    RingRowPlain<float, 1, Fade>(ring + j, inner + j, width - j, c);
}

template <typename T, int Channels, bool Fade>
void RingRow(T* ring, const T* inner, int32_t width, float c)
{
    if constexpr (std::is_same_v<T, float> && Channels == 1)
        RingRow32fC1<Fade>(ring, inner, width, c);
    else
        RingRowPlain<T, Channels, Fade>(ring, inner, width, c);
}

template <typename T, int Channels, bool Fade>
void RingPixel(T* ring, const T* inner, double coverage)
{
    const float c = float(coverage);
    for (int k = 0; k < Channels; ++k)
        EdgeElement<T, Fade>(ring + k, inner + k, c);
}

template <typename T, int Channels, bool Fade>
void EdgePass(T* dst, int32_t dstStep, int32_t width, int32_t height, double mappedLeft, double mappedRight,
              double mappedTop, double mappedBottom)
{
    const Coverage cov = CoverageOf(mappedLeft, mappedRight, mappedTop, mappedBottom);
    const ptrdiff_t lastColumn = ptrdiff_t(width - 1) * Channels;
    auto ringRow = [&](ptrdiff_t innerY, ptrdiff_t ringY, double side) {
        T* ring = Row(dst, dstStep, ringY);
        const T* inner = Row(dst, dstStep, innerY);
        RingRow<T, Channels, Fade>(ring, inner, width, float(side));
        if (cov.left != 0)
            RingPixel<T, Channels, Fade>(ring - Channels, inner, side * cov.left);
        if (cov.right != 0)
            RingPixel<T, Channels, Fade>(ring + lastColumn + Channels, inner + lastColumn, side * cov.right);
    };
    if (cov.top != 0)
        ringRow(0, -1, cov.top);
    if (cov.bottom != 0)
        ringRow(height - 1, height, cov.bottom);
    if (cov.left != 0)
        for (int32_t y = 0; y < height; ++y) {
            T* row = Row(dst, dstStep, y);
            RingPixel<T, Channels, Fade>(row - Channels, row, cov.left);
        }
    if (cov.right != 0)
        for (int32_t y = 0; y < height; ++y) {
            T* row = Row(dst, dstStep, y);
            RingPixel<T, Channels, Fade>(row + lastColumn + Channels, row + lastColumn, cov.right);
        }
}

} // namespace

#define PRIM_EDGE_PASS(Kind, Fade, Type, T, N)                                                     \
    void ResizeEdge##Kind##Type##C##N(T* dst, int32_t dstStep, int32_t width, int32_t height,        \
                                      double mappedLeft, double mappedRight, double mappedTop,       \
                                      double mappedBottom)                                           \
    {                                                                                               \
        EdgePass<T, N, Fade>(dst, dstStep, width, height, mappedLeft, mappedRight, mappedTop,       \
                             mappedBottom);                                                         \
    }
#define PRIM_EDGE_PASSES(Type, T)                                                                  \
    PRIM_EDGE_PASS(Blend, false, Type, T, 1)                                                       \
    PRIM_EDGE_PASS(Blend, false, Type, T, 3)                                                       \
    PRIM_EDGE_PASS(Blend, false, Type, T, 4)                                                       \
    PRIM_EDGE_PASS(Fade, true, Type, T, 1)                                                         \
    PRIM_EDGE_PASS(Fade, true, Type, T, 3)                                                         \
    PRIM_EDGE_PASS(Fade, true, Type, T, 4)
PRIM_EDGE_PASSES(8u, uint8_t)
PRIM_EDGE_PASSES(16u, uint16_t)
PRIM_EDGE_PASSES(32f, float)
#undef PRIM_EDGE_PASSES
#undef PRIM_EDGE_PASS

} // namespace prim::PRIM_VARIANT
