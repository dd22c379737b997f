// Cubic interior kernels of the resizer, shared by the four cubic modes (the
// mode only changes the weights). Each source row the interior needs is
// filtered horizontally once into a float row buffer; four such buffers form
// the row window (ResizeRowWindow.h) that slides down the source, and every
// destination row is a weighted sum of the four buffers.
//
// The order of the float operations of every value is fixed: the one-channel
// pass adds the last tap first, ((p2 w3 + p1 w2) + p0 w1) + p-1 w0; the
// interleaved passes add tap 0 first; the blend adds row tap 0 first (16s:
// last). No product is fused with its sum. The vector paths (SSE2, with byte
// shuffles from SSSE3 on) compute several pixels or channels side by side
// with these same operations, and the plain loops finish the rows, so every
// build gives the same bytes.
#include "primitives/PixelRows.h"
#include "primitives/ResizeKernels.h"
#include "primitives/ResizeRowWindow.h"
#include "primitives/ResizeStore.h"

#include <cstddef>
#include <type_traits>

namespace prim::PRIM_VARIANT {

void (*ResizeRowPassHook)(const void* row) = nullptr;

namespace {

template <typename T>
inline float ToFloat(T v)
{
    return static_cast<float>(v);
}

// ---------------------------------------------------------------------------
// Horizontal pass, plain loops: pixels first .. width - 1.

template <typename T>
void CubicRowPassC1Plain(const T* row, int32_t first, int32_t width, const int32_t* colOffsets,
                         const float* colWeights, float* out)
{
    for (int32_t j = first; j < width; ++j) {
        const T* p = row + colOffsets[j];
        const float* w = colWeights + 4 * j;
        out[j] = ((ToFloat(p[2]) * w[3] + ToFloat(p[1]) * w[2]) + ToFloat(p[0]) * w[1]) +
                 ToFloat(p[-1]) * w[0];
    }
}

// Channels values per pixel, taps `stride` elements apart.
template <typename T, int Channels>
void CubicRowPassCnPlain(const T* row, int32_t first, int32_t width, int32_t stride,
                         const int32_t* colOffsets, const float* colWeights, float* out)
{
    for (int32_t j = first; j < width; ++j) {
        const T* p = row + colOffsets[j];
        const float* w = colWeights + 4 * j;
        for (int c = 0; c < Channels; ++c)
            out[Channels * j + c] = ((ToFloat(p[c - stride]) * w[0] + ToFloat(p[c]) * w[1]) +
                                     ToFloat(p[c + stride]) * w[2]) +
                                    ToFloat(p[c + 2 * stride]) * w[3];
    }
}

inline __m128 ToFloat4(__m128i v)
{
    return _mm_cvtepi32_ps(v);
}

// The four taps of one interleaved pixel, one vector per tap with the
// channels side by side (a fourth lane, when there are three channels, holds
// a neighbour and is never stored). Every loader reads exactly the elements
// of the taps.
struct PixelTaps
{
    __m128 t0, t1, t2, t3;
};

// Three channels of 16-bit values e0 .. e7 in lo and e8 .. e11 in hi.
inline PixelTaps SplitTaps3Words(__m128i lo, __m128i hi)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i t2 = _mm_or_si128(_mm_srli_si128(lo, 12), _mm_slli_si128(hi, 4));
    return {ToFloat4(_mm_unpacklo_epi16(lo, z)), ToFloat4(_mm_unpacklo_epi16(_mm_srli_si128(lo, 6), z)),
            ToFloat4(_mm_unpacklo_epi16(t2, z)), ToFloat4(_mm_unpacklo_epi16(_mm_srli_si128(hi, 2), z))};
}

// Three channels of bytes b0 .. b11 (tap k = bytes 3k .. 3k + 2).
inline PixelTaps SplitTaps3(__m128i bytes)
{
    const __m128i z = _mm_setzero_si128();
#if defined(__SSSE3__)
    const __m128i m0 = _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1);
    const __m128i m1 = _mm_setr_epi8(3, -1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1);
    const __m128i m2 = _mm_setr_epi8(6, -1, -1, -1, 7, -1, -1, -1, 8, -1, -1, -1, -1, -1, -1, -1);
    const __m128i m3 = _mm_setr_epi8(9, -1, -1, -1, 10, -1, -1, -1, 11, -1, -1, -1, -1, -1, -1, -1);
    (void)z;
    return {ToFloat4(_mm_shuffle_epi8(bytes, m0)), ToFloat4(_mm_shuffle_epi8(bytes, m1)),
            ToFloat4(_mm_shuffle_epi8(bytes, m2)), ToFloat4(_mm_shuffle_epi8(bytes, m3))};
#else
    const __m128i lo = _mm_unpacklo_epi8(bytes, z);
    const __m128i hi = _mm_unpackhi_epi8(bytes, z);
    return SplitTaps3Words(lo, hi);
#endif
}

inline PixelTaps LoadTaps3(const uint8_t* p)
{
    const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - 3)),
                                             _mm_cvtsi32_si128(int(Load32(p + 5))));
    return SplitTaps3(bytes);
}

inline PixelTaps LoadTaps3(const uint16_t* p)
{
    return SplitTaps3Words(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 3)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 5)));
}

inline PixelTaps LoadTaps3(const float* p)
{
    const __m128 last = _mm_loadu_ps(p + 5);  // t2c2 t3c0 t3c1 t3c2
    return {_mm_loadu_ps(p - 3), _mm_loadu_ps(p), _mm_loadu_ps(p + 3),
            _mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 2, 1))};
}

inline PixelTaps LoadTaps4(const uint8_t* p)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 4));
    const __m128i lo = _mm_unpacklo_epi8(v, z), hi = _mm_unpackhi_epi8(v, z);
    return {ToFloat4(_mm_unpacklo_epi16(lo, z)), ToFloat4(_mm_unpackhi_epi16(lo, z)),
            ToFloat4(_mm_unpacklo_epi16(hi, z)), ToFloat4(_mm_unpackhi_epi16(hi, z))};
}

inline PixelTaps LoadTaps4(const uint16_t* p)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 4));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    return {ToFloat4(_mm_unpacklo_epi16(a, z)), ToFloat4(_mm_unpackhi_epi16(a, z)),
            ToFloat4(_mm_unpacklo_epi16(b, z)), ToFloat4(_mm_unpackhi_epi16(b, z))};
}

inline PixelTaps LoadTaps4(const float* p)
{
    return {_mm_loadu_ps(p - 4), _mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8)};
}

// Interleaved pass, one pixel per step with its channels side by side. An
// enlargement gives runs of pixels on the same source pixel: their taps are
// loaded once. Three-channel pixels store four lanes, the fourth overwritten
// by the next pixel; the last pixel stores three.
template <typename T, int Channels>
void CubicRowPassCnVector(const T* row, int32_t width, const int32_t* colOffsets, const float* colWeights,
                          float* out)
{
    int32_t previous = colOffsets[0];
    PixelTaps taps = Channels == 3 ? LoadTaps3(row + previous) : LoadTaps4(row + previous);
    for (int32_t j = 0; j < width; ++j) {
        const int32_t o = colOffsets[j];
        if (o != previous) {
            taps = Channels == 3 ? LoadTaps3(row + o) : LoadTaps4(row + o);
            previous = o;
        }
        const __m128 w = _mm_loadu_ps(colWeights + 4 * j);
        const __m128 w0 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 w1 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 w2 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 w3 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 sum = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(taps.t0, w0), _mm_mul_ps(taps.t1, w1)), _mm_mul_ps(taps.t2, w2)),
            _mm_mul_ps(taps.t3, w3));
        if (Channels == 4) {
            _mm_storeu_ps(out + 4 * j, sum);
        } else if (j + 1 < width) {
            _mm_storeu_ps(out + 3 * j, sum);
        } else {
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 3 * j), sum);
            _mm_store_ss(out + 3 * j + 2, _mm_movehl_ps(sum, sum));
        }
    }
}

// One-channel taps of one pixel (p[-1] .. p[2]) as floats.
inline __m128 LoadTaps1(const uint16_t* p)
{
    return ToFloat4(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - 1)),
                                       _mm_setzero_si128()));
}
inline __m128 LoadTaps1(const float* p)
{
    return _mm_loadu_ps(p - 1);
}

// One-channel pass, four pixels per step: the four products of each pixel are
// formed side by side, then moved so that each lane holds one pixel and added
// in the plain loop's order. Returns the pixels done.
template <typename T>
int32_t CubicRowPassC1Vector(const T* row, int32_t width, const int32_t* colOffsets, const float* colWeights,
                             float* out)
{
    int32_t j = 0;
    for (; j + 4 <= width; j += 4) {
        const int32_t* o = colOffsets + j;
        __m128 q0, q1, q2, q3;
        if constexpr (std::is_same_v<T, uint8_t>) {
            const __m128i z = _mm_setzero_si128();
            const __m128i v = _mm_setr_epi32(int(Load32(row + o[0] - 1)), int(Load32(row + o[1] - 1)),
                                             int(Load32(row + o[2] - 1)), int(Load32(row + o[3] - 1)));
            const __m128i lo = _mm_unpacklo_epi8(v, z), hi = _mm_unpackhi_epi8(v, z);
            q0 = ToFloat4(_mm_unpacklo_epi16(lo, z));
            q1 = ToFloat4(_mm_unpackhi_epi16(lo, z));
            q2 = ToFloat4(_mm_unpacklo_epi16(hi, z));
            q3 = ToFloat4(_mm_unpackhi_epi16(hi, z));
        } else {
            q0 = LoadTaps1(row + o[0]);
            q1 = LoadTaps1(row + o[1]);
            q2 = LoadTaps1(row + o[2]);
            q3 = LoadTaps1(row + o[3]);
        }
        const float* w = colWeights + 4 * j;
        q0 = _mm_mul_ps(q0, _mm_loadu_ps(w));
        q1 = _mm_mul_ps(q1, _mm_loadu_ps(w + 4));
        q2 = _mm_mul_ps(q2, _mm_loadu_ps(w + 8));
        q3 = _mm_mul_ps(q3, _mm_loadu_ps(w + 12));
        _MM_TRANSPOSE4_PS(q0, q1, q2, q3);  // q_k: the products of tap k
        _mm_storeu_ps(out + j, _mm_add_ps(_mm_add_ps(_mm_add_ps(q3, q2), q1), q0));
    }
    return j;
}

template <typename T, int Channels>
void CubicRowPass(const T* row, int32_t width, int32_t stride, const int32_t* colOffsets,
                  const float* colWeights, float* out)
{
    int32_t done = 0;
    // 16s keeps the plain loops. The interleaved vector loaders take packed
    // pixels.
    if constexpr (!std::is_same_v<T, int16_t>) {
        if constexpr (Channels == 1) {
            done = CubicRowPassC1Vector(row, width, colOffsets, colWeights, out);
        } else if (stride == Channels) {
            CubicRowPassCnVector<T, Channels>(row, width, colOffsets, colWeights, out);
            return;
        }
    }
    if constexpr (Channels == 1)
        CubicRowPassC1Plain(row, done, width, colOffsets, colWeights, out);
    else
        CubicRowPassCnPlain<T, Channels>(row, done, width, stride, colOffsets, colWeights, out);
}

// ---------------------------------------------------------------------------
// Vertical blend of the four window rows into one destination row.

inline float BlendValue(const float* w, float b0, float b1, float b2, float b3)
{
    return ((b0 * w[0] + b1 * w[1]) + b2 * w[2]) + b3 * w[3];
}

// 16s adds row tap 0 last.
inline float BlendValueTapZeroLast(const float* w, float b0, float b1, float b2, float b3)
{
    return ((b1 * w[1] + b2 * w[2]) + b3 * w[3]) + b0 * w[0];
}

struct BlendWeights
{
    __m128 w0, w1, w2, w3;
    explicit BlendWeights(const float* w)
        : w0(_mm_set1_ps(w[0])), w1(_mm_set1_ps(w[1])), w2(_mm_set1_ps(w[2])), w3(_mm_set1_ps(w[3]))
    {
    }
    __m128 At(const float* b0, const float* b1, const float* b2, const float* b3, int32_t k) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(b0 + k), w0),
                                                _mm_mul_ps(_mm_loadu_ps(b1 + k), w1)),
                                     _mm_mul_ps(_mm_loadu_ps(b2 + k), w2)),
                          _mm_mul_ps(_mm_loadu_ps(b3 + k), w3));
    }
};


// Packed blend: count consecutive values. Returns the values done by the
// vector path; the rest is left to the plain loop.
template <typename T>
int32_t CubicRowBlendVector(T* d, int32_t count, const float* w, const float* b0, const float* b1,
                            const float* b2, const float* b3)
{
    int32_t k = 0;
    const BlendWeights bw(w);
    if constexpr (std::is_same_v<T, uint8_t>) {
        for (; k + 16 <= count; k += 16) {
            const __m128i r0 = RoundResizedUnsigned4(bw.At(b0, b1, b2, b3, k));
            const __m128i r1 = RoundResizedUnsigned4(bw.At(b0, b1, b2, b3, k + 4));
            const __m128i r2 = RoundResizedUnsigned4(bw.At(b0, b1, b2, b3, k + 8));
            const __m128i r3 = RoundResizedUnsigned4(bw.At(b0, b1, b2, b3, k + 12));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                             _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
        }
    } else if constexpr (std::is_same_v<T, uint16_t>) {
        for (; k + 8 <= count; k += 8) {
            const __m128i r0 = RoundResizedUnsigned4(bw.At(b0, b1, b2, b3, k));
            const __m128i r1 = RoundResizedUnsigned4(bw.At(b0, b1, b2, b3, k + 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), PackU32ToU16(r0, r1));
        }
    } else if constexpr (std::is_same_v<T, float>) {
        for (; k + 8 <= count; k += 8) {
            _mm_storeu_ps(d + k, bw.At(b0, b1, b2, b3, k));
            _mm_storeu_ps(d + k + 4, bw.At(b0, b1, b2, b3, k + 4));
        }
    }
    return k;
}

template <typename T>
void CubicRowBlend(T* d, int32_t count, const float* w, const float* b0, const float* b1, const float* b2,
                   const float* b3)
{
    if constexpr (std::is_same_v<T, int16_t>) {
        for (int32_t k = 0; k < count; ++k)
            StoreResized(d + k, BlendValueTapZeroLast(w, b0[k], b1[k], b2[k], b3[k]));
    } else {
        for (int32_t k = CubicRowBlendVector(d, count, w, b0, b1, b2, b3); k < count; ++k)
            StoreResized(d + k, BlendValue(w, b0[k], b1[k], b2[k], b3[k]));
    }
}

// Three buffered values per pixel into pixels of four elements; the fourth
// element is left as it is. 16s adds row tap 0 first in the first channel and
// last in the other two.
template <typename T>
void CubicRowBlendKeepAlpha(T* d, int32_t width, const float* w, const float* b0, const float* b1,
                            const float* b2, const float* b3)
{
    for (int32_t j = 0; j < width; ++j)
        for (int c = 0; c < 3; ++c) {
            const int32_t k = 3 * j + c;
            const float s = std::is_same_v<T, int16_t> && c > 0
                                ? BlendValueTapZeroLast(w, b0[k], b1[k], b2[k], b3[k])
                                : BlendValue(w, b0[k], b1[k], b2[k], b3[k]);
            StoreResized(d + 4 * j + c, s);
        }
}

// ---------------------------------------------------------------------------

template <typename T, bool OneChannel>
void CubicInterior(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                   const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,
                   const float* colWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,
                   float* rowBuffer3, int32_t pixelStride, int32_t channels)
{
    if (width < 1 || height < 1)
        return;
    // Three channels take their taps pixelStride apart; any other count of an
    // interleaved image is four channels with taps four elements apart.
    const int layout = OneChannel ? 1 : channels == 3 ? 3 : 4;
    const int32_t stride = layout == 3 ? pixelStride : layout;
    auto pass = [&](int32_t offset, float* out) {
        const T* row = src + offset;
        if (ResizeRowPassHook)
            ResizeRowPassHook(row);
        if (layout == 1)
            CubicRowPass<T, 1>(row, width, 1, colOffsets, colWeights, out);
        else if (layout == 3)
            CubicRowPass<T, 3>(row, width, stride, colOffsets, colWeights, out);
        else
            CubicRowPass<T, 4>(row, width, 4, colOffsets, colWeights, out);
    };
    const bool packed = OneChannel || pixelStride == channels;
    const int32_t count = OneChannel ? width : width * layout;

    float* const buffers[4] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3};
    RowWindow<4> window;
    window.Start(buffers, rowOffsets[0], srcStep, pass);
    T* d = dst;
    for (int32_t i = 0; i < height; ++i, d += dstStep) {
        window.MoveTo(rowOffsets[i], pass);
        const float* w = rowWeights + 4 * i;
        if (packed)
            CubicRowBlend(d, count, w, window[0], window[1], window[2], window[3]);
        else
            CubicRowBlendKeepAlpha(d, width, w, window[0], window[1], window[2], window[3]);
    }
}

} // namespace

#define PRIM_CUBIC_INTERIOR(Type, T, Layout, OneChannel)                                           \
    void ResizeCubicInterior##Type##Layout(                                                         \
        const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,      \
        const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,              \
        const float* colWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,           \
        float* rowBuffer3, int32_t pixelStride, int32_t channels)                                   \
    {                                                                                               \
        CubicInterior<T, OneChannel>(src, dst, srcStep, dstStep, width, height, rowOffsets,         \
                                     colOffsets, rowWeights, colWeights, rowBuffer0, rowBuffer1,    \
                                     rowBuffer2, rowBuffer3, pixelStride, channels);                \
    }
PRIM_CUBIC_INTERIOR(8u, uint8_t, C1, true)
PRIM_CUBIC_INTERIOR(8u, uint8_t, Cn, false)
PRIM_CUBIC_INTERIOR(16u, uint16_t, C1, true)
PRIM_CUBIC_INTERIOR(16u, uint16_t, Cn, false)
PRIM_CUBIC_INTERIOR(32f, float, C1, true)
PRIM_CUBIC_INTERIOR(32f, float, Cn, false)
PRIM_CUBIC_INTERIOR(16s, int16_t, C1, true)
PRIM_CUBIC_INTERIOR(16s, int16_t, Cn, false)
#undef PRIM_CUBIC_INTERIOR

} // namespace prim::PRIM_VARIANT
