// The remap's per-pixel work, row by row: where each destination pixel looks in
// the equirectangular source, and the bilinear sampling of 8-bit sources.
//
// The source position of destination pixel (i, j):
//   (yaw, pitch) = camera.ToWorld(i, j)
//   x = (pi + yaw) * W / (2 pi),  y = (pi/2 - pitch) * H / pi
// and the pixel is drawn when floor(x) lies in 0 .. W and floor(y) in 0 .. H
// (a NaN yaw, the vertical ray, fails the test).
//
// SourcePositionsRow computes a row two pixels at a time with SSE2, with the
// same operations in the same order as Camera::ToWorld, so that everything up to
// the two arc cosines is identical to the bit; the arc cosines come from
// AcosPd, within one unit in the last place of the C library's. SourcePosition
// is the plain per-pixel form the row is compared against.
#pragma once

#include "Remap/Camera.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Per-thread row buffers for RemapRows::SourcePositionsRow.
struct RemapRowBuffers
{
    explicit RemapRowBuffers(int paddedColumns) : x(paddedColumns), y(paddedColumns), drawn(paddedColumns) {}

    std::vector<double> x, y;   // source positions
    std::vector<uint8_t> drawn; // 1 when the pixel is drawn

    // Scratch for a chunk of columns.
    static constexpr int kChunk = 256;
    alignas(16) double rayX[kChunk];
    alignas(16) double rayY[kChunk];
    alignas(16) double rayZ[kChunk];
};

class RemapRows
{
public:
    // camera: set up and SetLevel'd; columns: destination width; srcWidth and
    // srcHeight: the source's size.
    RemapRows(const Camera& camera, int columns, int srcWidth, int srcHeight);

    int columns() const { return m_columns; }
    // Length of the row buffers SourcePositionsRow fills (columns rounded up to even).
    int paddedColumns() const { return static_cast<int>(m_dx.size()); }

    // Position of pixel (i, j) through Camera::ToWorld. Returns whether the pixel is drawn.
    bool SourcePosition(int i, int j, double& x, double& y) const;

    // Positions of row j into buffers.x[0 .. paddedColumns()) and buffers.y; drawn[i]
    // is 1 when the pixel is drawn, else 0. The same values as SourcePosition, up to
    // the arc cosines (see above).
    void SourcePositionsRow(int j, RemapRowBuffers& buffers) const;

private:
    const Camera& m_camera;
    int m_columns;
    double m_xScale; // W / (2 pi)
    double m_yScale; // H / pi
    double m_xLimit; // W + 1: floor(x) <= W exactly when x < W + 1
    double m_yLimit; // H + 1
    std::vector<double> m_dx;  // i - cx per column
    std::vector<double> m_dx2; // (i - cx)^2 per column
};

// Bilinear sampling of an 8-bit source with three or four components per pixel,
// columns wrapped, written as the remap writes pixels: each of the three results
// (times 1/255, times 255, clamped to 0 .. 255, truncated) as a byte. Identical to
// Interpolate<unsigned char> with method 1, scale 1/255 and wrapX, followed by that
// store.
class Bilinear8
{
public:
    explicit Bilinear8(const class ZImage& src);

    // Samples at (x, y) into rgb[0..2]; false, writing nothing, when the position
    // is outside the source (x or y not below the width or height; both must be
    // at least 0).
    bool Sample(float x, float y, uint8_t* rgb) const;

    // Asks the cache for the pixels a later Sample at (x, y) reads; (x, y) must have
    // passed the drawing test.
    void Prefetch(double x, double y) const
    {
        const int i0 = x < m_width ? static_cast<int>(x) : m_width - 1;
        const int j0 = y < m_height ? static_cast<int>(y) : m_height - 1;
        const uint8_t* p = m_data + j0 * m_bytesPerLine + static_cast<ptrdiff_t>(i0) * m_bytesPerPixel;
        PrefetchLine(p);
        if (j0 + 1 < m_height)
            PrefetchLine(p + m_bytesPerLine);
    }

private:
    // An explicit instruction: g++ drops _mm_prefetch from some inlined address computations.
    static void PrefetchLine(const uint8_t* p) { asm volatile("prefetcht0 %0" : : "m"(*p)); }

    bool SampleNearEnd(float x, float y, uint8_t* rgb) const;

    const class ZImage& m_src;
    const uint8_t* m_data;
    ptrdiff_t m_bytesPerLine;
    int m_bytesPerPixel;
    int m_width, m_height;
    float m_widthF, m_heightF;
    bool m_fourByteLoadsSafe; // a 4-byte load at any pixel stays inside the buffer
};

// Stores a sample in 0 .. 1 as the remap's byte: value * 255 in single precision,
// clamped to 0 .. 255 (NaN gives 0) and truncated toward zero.
inline uint8_t SampleToByte(float value)
{
    const float v = value * 255.0f;
    if (v >= 255.0f)
        return 255;
    if (v > 0.0f)
        return static_cast<uint8_t>(static_cast<int>(v));
    return 0;
}

namespace remaprows {

inline __m128i Load4(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Two pixels' four bytes as two vectors of four floats.
inline void ToFloats(__m128i a, __m128i b, __m128& fa, __m128& fb)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_unpacklo_epi32(a, b), zero);
    fa = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
    fb = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero));
}

} // namespace remaprows

inline bool Bilinear8::Sample(float x, float y, uint8_t* rgb) const
{
    // Compared in double, as Interpolate does, so that huge widths stay exact.
    if (!(static_cast<double>(x) < m_width && static_cast<double>(y) < m_height))
        return false;
    const int i0 = static_cast<int>(x);
    const int j0 = static_cast<int>(y);
    int i1 = i0 + 1;
    if (i1 == m_width)
        i1 = 0;
    const int j1 = j0 + 1 < m_height ? j0 + 1 : m_height - 1;
    if (!m_fourByteLoadsSafe && j1 == m_height - 1 && (i0 == m_width - 1 || i1 == m_width - 1))
        return SampleNearEnd(x, y, rgb);

    const uint8_t* row0 = m_data + j0 * m_bytesPerLine;
    const uint8_t* row1 = m_data + j1 * m_bytesPerLine;
    const ptrdiff_t o0 = static_cast<ptrdiff_t>(i0) * m_bytesPerPixel;
    const ptrdiff_t o1 = static_cast<ptrdiff_t>(i1) * m_bytesPerPixel;
    __m128 p00, p10, p01, p11;
    remaprows::ToFloats(remaprows::Load4(row0 + o0), remaprows::Load4(row0 + o1), p00, p10);
    remaprows::ToFloats(remaprows::Load4(row1 + o0), remaprows::Load4(row1 + o1), p01, p11);

    const float f = x - static_cast<float>(i0);
    const float g = y - static_cast<float>(j0);
    const __m128 w0 = _mm_set1_ps(1.0f - f), w1 = _mm_set1_ps(f);
    const __m128 g0 = _mm_set1_ps(1.0f - g), g1 = _mm_set1_ps(g);
    // Products are never -0 here, so the sums' starting 0 changes nothing.
    const __m128 row0Sum = _mm_add_ps(_mm_mul_ps(w0, p00), _mm_mul_ps(w1, p10));
    const __m128 row1Sum = _mm_add_ps(_mm_mul_ps(w0, p01), _mm_mul_ps(w1, p11));
    __m128 v = _mm_add_ps(_mm_mul_ps(g0, row0Sum), _mm_mul_ps(g1, row1Sum));
    v = _mm_mul_ps(_mm_mul_ps(v, _mm_set1_ps(static_cast<float>(1.0 / 255.0))), _mm_set1_ps(255.0f));
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i ints = _mm_cvttps_epi32(v);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(ints, ints), ints);
    const int packed = _mm_cvtsi128_si32(bytes);
    rgb[0] = static_cast<uint8_t>(packed);
    rgb[1] = static_cast<uint8_t>(packed >> 8);
    rgb[2] = static_cast<uint8_t>(packed >> 16);
    return true;
}

