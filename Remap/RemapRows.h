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
// the two arc cosines is identical to the bit (but for the sign of a zero, which
// no angle depends on); the arc cosines come from AcosPd, within one unit in the
// last place of the C library's. SourcePosition is the plain per-pixel form the
// row is compared against.
#pragma once

#include "Remap/Camera.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class ZImage;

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
    explicit Bilinear8(const ZImage& src);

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

    const ZImage& m_src;
    const uint8_t* m_data;
    ptrdiff_t m_bytesPerLine;
    int m_bytesPerPixel;
    int m_width, m_height;
    bool m_fourByteLoadsSafe; // a 4-byte load at any pixel stays inside the buffer
};

// What a band of destination rows (drawn by one thread, rows in order) knows of its
// samples. A pixel where no sample is taken repeats the last sample; before the band's
// first sample that one lies in the bands above, so such pixels wait in pending until
// every band is drawn.
struct RemapBandState
{
    const uint8_t* last = nullptr; // the last pixel that took a sample; null before the first
    std::vector<int64_t> pending;  // byte offsets from the destination's first pixel

    void Repeat(uint8_t* pixel, const uint8_t* dstData)
    {
        if (last)
            std::memcpy(pixel, last, 3);
        else
            pending.push_back(pixel - dstData);
    }
};

// Draws the pixels of one destination row (out, dstData being the destination's first
// pixel) from its source positions with Bilinear8::Sample.
void DrawRowBilinear8(const Bilinear8& bilinear, const RemapRowBuffers& row, int columns, uint8_t* dstData,
                      uint8_t* out, RemapBandState& band);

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
