// The bands of an area reduction, shared by the whole-picture resampler
// (ResizePixels runs one resize call a band) and the row reducer that
// restates those calls, so that both split a picture the same way.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace imagekit
{
// Bands of an area reduction: about 64 source rows each (one destination row
// at least), and the source rows a band reads, with two rows of margin for the
// rounding of its edges.
struct Bands
{
    int height, rows, perBand;

    Bands(int h, int r) : height(h), rows(r), perBand(std::max(1, int(64.0 * r / h))) {}
    int end(int top) const { return top + std::min(perBand, rows - top); }
    int firstRow(int top) const
    {
        return std::max(0, int(std::floor(double(top) * height / rows)) - 2);
    }
    int endRow(int end) const
    {
        return int(std::min<int64_t>(height, int64_t(std::ceil(double(end) * height / rows)) + 2));
    }
};

// The factors of a band's resize call, and the shift that puts its first
// source row (`first` of the picture) where it lies in the destination.
struct BandFactors
{
    double x, y, yShift;

    BandFactors(int width, int height, int cols, int rows, int first)
        : x(double(cols) / width), y(double(rows) / height), yShift(first * y)
    {
    }
};
}  // namespace imagekit
