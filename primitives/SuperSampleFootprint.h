// The geometry of an area-averaging reduction (super-sampling): the footprint
// of a destination rectangle in the source and the runs of source rows or
// columns each destination row or column takes. Scalar double arithmetic,
// compiled once (not per processor variant), so that every variant's kernels
// and the kit's row-by-row thumbnail reducer walk the very same runs.
// Nothing here is inline: the variants' builds of a header share no code.
#pragma once

#include "primitives/Primitives.h"

#include <cstdint>

namespace prim {

// A share of a row or column of at most this takes no part in a sum.
constexpr double SuperSampleEpsilon = 1e-7;

// Footprint of a destination rectangle in the source. Columns and rows are
// absolute source positions; the padded grid's column q is source column
// firstColumn + q clamped into the image (rows likewise).
struct SuperSampleGeometry
{
    bool valid;         // false: the reduction cannot be counted in int32
    bool integerRatio;  // whole ratios and footprint on pixel edges
    int32_t xRatio, yRatio;          // floor of the inverse factors (whole-ratio path)
    double srcLeft, srcTop;          // footprint's first edges, in source pixels
    int32_t firstColumn, firstRow;   // first source column / row the footprint takes
    double coverX, coverY;           // share of that column / row in pixel 0's footprint
    double coverFracX, coverFracY;   // coverage handed to the fractional kernels
    int32_t leftCount, topCount, rightCount, bottomCount;
    int32_t endColumn, endRow;       // one past the last column / row taken
    int32_t srcColumns, srcRows;     // real source columns / rows read
    int32_t paddedColumns, paddedRows;  // padded grid: counts plus real ones
};

SuperSampleGeometry SuperSampleFootprint(ImageSize srcSize, int32_t dstX, int32_t dstY,
                                         int32_t dstWidth, int32_t dstHeight, double invXFactor,
                                         double invYFactor, double xOffset, double yOffset);

// One destination column's (or row's) run through the padded grid: an optional
// lead entry firstFull - 1 with weight lead, count whole entries from
// firstFull, an optional rest entry firstFull + count with weight rest. An
// absent lead or rest has weight 0.
struct SuperSampleRun
{
    double lead;
    double rest;
    int32_t firstFull;
    int32_t count;
};

// Builds the runs of one direction one after the other, as every kernel and the
// dispatch do: coverage c of padded entry 0, inverse factor f. A rest entry at
// index `limit` or beyond is left out (the padded row's length; pass INT32_MAX
// where no such bound applies).
class SuperSampleRunWalk
{
public:
    SuperSampleRunWalk(double coverage, double inverse, int32_t limit);
    SuperSampleRun Next();
    // One past the highest entry that the last run handed out takes.
    int32_t Reach() const;

private:
    double coverage_, inverse_;
    int32_t limit_;
    double rest_ = 0.0;   // the last run's rest share as computed, before the cut
    int32_t next_ = 0;    // the last run's rest entry, where the next run begins
    bool started_ = false;
    int32_t reach_ = 0;
};

} // namespace prim
