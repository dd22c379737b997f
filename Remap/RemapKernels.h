// The remap's fast path: bilinear views of 8-bit RGB and RGBA sources through a
// rectilinear camera without lens distortion (the cube faces and the preview).
//
// Two stages per run of pixels of one destination row:
// - positions: the ray of pixel (i, j) is (row term of j) + i * (column term), in
//   double precision, and its yaw and pitch come from a polynomial arc tangent
//   accurate to about 1e-13 radians, so that the source position, rounded to single
//   precision as the sampler takes it, is nearly always the reference loop's;
// - sampling: the bilinear mix of the four source pixels with the reference's
//   single-precision operations in the reference's order, eight pixels at a time,
//   stored as the reference stores a sample (clamped, truncated).
//
// The kernels are one source compiled per processor variant (baseline SSE2, SSE4.1,
// AVX2 without fused multiply-add), each in its own namespace; every variant does
// the same operations per pixel and so writes the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Camera;
class RemapRows;
class ZImage;

enum RemapVariant : int
{
    RemapVariantBaseline = 0,
    RemapVariantSse41 = 1,
    RemapVariantAvx2 = 2,
};
constexpr int RemapVariantCount = 3;

// The best variant this processor runs (CPUID and the operating system's saved
// register state).
RemapVariant RemapBestVariant();
// variant when the processor runs it, else the best it does.
RemapVariant RemapUsableVariant(RemapVariant variant);
const char* RemapVariantName(RemapVariant variant);

// What the kernels need of a view and its source.
struct RemapFastView
{
    // Ray of pixel (i, j) = rowTerm(j) + i * column; rowTerm(j) = j * rowStep + origin.
    double rowStep[3];
    double column[3];
    double origin[3];
    double xScale, yScale; // W / (2 pi), H / pi
    double xLimit, yLimit; // W + 1, H + 1: the drawing test floor(x) <= W, floor(y) <= H

    const uint8_t* src;      // the source's first pixel
    int32_t srcWidth, srcHeight;
    int32_t srcBytesPerLine; // one picture holds less than 2^31 bytes, so offsets fit in 32 bits
    int32_t srcBytesPerPixel; // 3 or 4
    int32_t lastEightByteLoad; // the largest offset an 8-byte load may start at (may be negative)

    uint8_t* dst; // the destination's first pixel; 8-bit RGB
    ptrdiff_t dstBytesPerLine;

    // The reference's positions, for the rays next to a pole or the seam.
    const RemapRows* reference;
};

// Whether the fast path draws this view exactly as the reference would (but for
// positions that round apart, see above): bilinear, 8-bit source with 3 or 4
// components, rectilinear camera whose distortion table is the identity.
bool RemapFastApplies(const Camera& camera, int method, const ZImage& src);
// Fills view for camera, source and destination (8-bit RGB); reference is made for
// the same camera and source and must outlive the view's use.
RemapFastView MakeRemapFastView(const Camera& camera, const ZImage& src, ZImage& dst, const RemapRows& reference);

// Pixels the kernels leave for later, as byte offsets from the destination's first
// pixel: pending ones (the ray hits the source but the sampler takes no sample:
// they repeat the last sample taken, in row order) and skipped ones (no yaw: the
// drawing test fails, the pixel keeps its value).
struct RemapLog
{
    std::vector<int64_t> pending;
    std::vector<int64_t> skipped;
};

// Do's unit of work: a tile short enough that the source lines its rows share stay
// in the cache from one row to the next. One row of a tile is one run.
constexpr int kRemapTileRows = 16;
constexpr int kRemapTileColumns = 256;

// Positions of one run of a row, for the sampler.
struct RemapRun
{
    static constexpr int kMaxPixels = kRemapTileColumns; // a multiple of 8
    alignas(32) float x[kMaxPixels];
    alignas(32) float y[kMaxPixels];
    // Per group of eight pixels, one bit per pixel: the drawing test passes (the
    // sampler then takes a sample where the single-precision position lies inside
    // the source).
    uint8_t drawn[kMaxPixels / 8];
    // The stages' working space: the positions' reduced angles, the sampler's
    // source offsets of the two rows, weights, and per group of eight the pixels
    // that take a sample and whether the group goes pixel by pixel.
    alignas(32) double scratch[4][kMaxPixels];
    alignas(32) int32_t top[kMaxPixels];
    alignas(32) int32_t bottom[kMaxPixels];
    alignas(32) float fx[kMaxPixels];
    alignas(32) float fy[kMaxPixels];
    uint8_t sampled[kMaxPixels / 8];
    uint8_t slow[kMaxPixels / 8];
};

struct RemapKernels
{
    // Positions of pixels firstColumn .. firstColumn + count - 1 of row j
    // (count <= RemapRun::kMaxPixels).
    void (*positions)(const RemapFastView& view, int j, int firstColumn, int count, RemapRun& run);
    // Samples a run into row j of the destination, logging the pixels left for later.
    void (*sample)(const RemapFastView& view, RemapRun& run, int j, int firstColumn, int count, RemapLog& log);
    // Both in one pass, as Do draws (run is scratch).
    void (*draw)(const RemapFastView& view, int j, int firstColumn, int count, RemapRun& run, RemapLog& log);
};

const RemapKernels& RemapKernelsFor(RemapVariant variant);
