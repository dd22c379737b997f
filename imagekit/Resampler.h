// Separable resampling fed row by row: area averaging along an axis that
// shrinks, linear interpolation along one that grows, or nearest pixel. Only a
// few rows are held at a time, so a decoder can stream a large picture into a
// small one.
#pragma once

#include "imagekit/ImageKit.h"

#include <cstdint>
#include <vector>

namespace imagekit
{
class Resampler
{
public:
    // dst is an allocated record of the wanted size whose pixels have `channels`
    // samples of `bits` (8, 16, 32 float); the rows fed have the same layout.
    Resampler(int srcWidth, int srcHeight, GflBitmap* dst, int channels, int bits, bool nearest);

    // Feeds the next source row, top to bottom; finished rows go into dst.
    void putRow(const uint8_t* row);

private:
    struct Taps
    {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<int> offset;  // into weights
        std::vector<float> weights;
        int maxCount = 1;
    };
    static Taps MakeTaps(int src, int dst, bool nearest);
    void emitRow(int y);

    int m_srcWidth;
    int m_srcHeight;
    GflBitmap* m_dst;
    int m_channels;
    int m_bits;
    Taps m_x;
    Taps m_y;
    std::vector<float> m_ring;  // horizontally resampled source rows
    std::vector<float> m_sum;
    int m_rowsIn = 0;
    int m_rowsOut = 0;
};
}  // namespace imagekit
