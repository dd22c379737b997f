// A thumbnail's area reduction fed source rows top to bottom, each row added
// into the sums of the destination row it falls in as it arrives.
#pragma once

#include "imagekit/ImageKit.h"

#include <cstdint>
#include <memory>

namespace imagekit
{
// Area reduction (one side shrinks, neither grows) of a width x height
// picture into the cols x rows block at dst, fed one source row at a time.
// Each row is added into the sums of the destination rows it falls in, with
// the weights, order of addition and rounding of the band calls ResizePixels
// makes on a whole picture, so both give the same bytes. It holds one row of
// sums as wide as the source, never the source's rows (a copy of the row
// before the last one only for pictures of more than about 2^29 rows, whose
// bands may start a row back): memory below kMaxThumbnailWorkBytes.
class RowReducer
{
public:
    RowReducer(int width, int height, uint8_t* dst, int cols, int rows, int dstStep, int channels, int bits);
    ~RowReducer();
    RowReducer(const RowReducer&) = delete;
    RowReducer& operator=(const RowReducer&) = delete;

    // Plans the reduction: GFL_ERROR_NO_MEMORY when a row would reach a
    // record's limit, GFL_ERROR_BAD_PARAMETERS for sizes or layouts it cannot
    // take.
    GflError start();
    // The next source row (width x channels samples of bits). The first one
    // is refused with GFL_ERROR_NO_MEMORY when the reduction would hold
    // kMaxThumbnailWorkBytes or more, or shrinks a side more than the
    // resampler counts (2^24 times).
    GflError putRow(const uint8_t* row);

    struct State;

private:
    std::unique_ptr<State> m_state;
};
}  // namespace imagekit
