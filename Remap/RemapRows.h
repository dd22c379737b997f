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

#include <cstddef>
#include <cstdint>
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

private:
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
