// The kit's streaming side of the one resampler: a reduction fed source rows
// top to bottom, holding one band of them at a time.
#pragma once

#include "imagekit/ImageKit.h"

#include <cstdint>
#include <vector>

namespace imagekit
{
// Whether the area average serves a width x height to cols x rows thumbnail:
// a side shrinks and neither grows.
bool AreaReduces(int width, int height, int cols, int rows);

// The area reduction of a whole block through a BandReducer (the pixels a
// load fed row by row gives).
GflError ReducePixels(const uint8_t* src, int width, int height, int srcStep, uint8_t* dst, int cols, int rows,
                      int dstStep, int channels, int bits);

// Area reduction (one side shrinks, neither grows) of a width x height
// picture into the cols x rows block at dst, fed one source row at a time. It
// runs the very band calls ResizePixels makes on a whole picture, so both
// give the same pixels; memory is at most one band of the source rows
// received, and the whole band stays below kMaxThumbnailBandBytes.
class BandReducer
{
public:
    BandReducer(int width, int height, uint8_t* dst, int cols, int rows, int dstStep, int channels, int bits);
    // Sizes the band and the work buffer; GFL_ERROR_NO_MEMORY when a row
    // would reach a record's limit or the resampler's work row 2^31 bytes.
    GflError start();
    // The next source row (width x channels samples of bits). The first one
    // is refused with GFL_ERROR_NO_MEMORY when the reduction would hold
    // kMaxThumbnailBandBytes or more.
    GflError putRow(const uint8_t* row);

private:
    GflError feed(const uint8_t* row);

    int m_width, m_height;
    uint8_t* m_dst;
    int m_cols, m_rows, m_dstStep, m_channels, m_bits;
    size_t m_pixel = 0;
    size_t m_line = 0;
    size_t m_bandLimit = 0;
    int64_t m_held = 0;           // bytes of the largest band, the work row and m_wide
    int m_repeat = 1;             // times each row is fed (2 when the height stays)
    bool m_doubled = false;       // the width stays: each pixel is fed twice
    std::vector<uint8_t> m_wide;  // a row with each pixel twice
    std::vector<uint8_t> m_band;  // source rows m_bandFirst, m_bandFirst + 1, ...
    int m_bandFirst = 0;
    int m_bandRows = 0;
    int m_nextDstRow = 0;
    int m_received = 0;
    size_t m_workSize = 0;
    std::vector<uint8_t> m_work;
};
}  // namespace imagekit
