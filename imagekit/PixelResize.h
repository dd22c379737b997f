// The kit's thumbnail side of the one resampler: whether a reduction averages,
// and the whole-block form of the row reducer.
#pragma once

#include "imagekit/ImageKit.h"

#include <cstdint>

namespace imagekit
{
// Whether the area average serves a width x height to cols x rows thumbnail:
// a side shrinks and neither grows.
bool AreaReduces(int width, int height, int cols, int rows);

// The area reduction of a whole block through a RowReducer (the pixels a
// thumbnail load fed row by row gives).
GflError ReducePixels(const uint8_t* src, int width, int height, int srcStep, uint8_t* dst, int cols, int rows,
                      int dstStep, int channels, int bits);
}  // namespace imagekit
