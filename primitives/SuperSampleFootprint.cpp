// The super-sampling footprint and its runs, compiled once for every
// processor variant and for the kit's row-by-row reducer.
#include "primitives/SuperSampleFootprint.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace prim {

SuperSampleRunWalk::SuperSampleRunWalk(double coverage, double inverse, int32_t limit)
    : coverage_(coverage), inverse_(inverse), limit_(limit)
{
}

int32_t SuperSampleRunWalk::Reach() const
{
    return reach_;
}

SuperSampleRun SuperSampleRunWalk::Next()
{
    constexpr double E = SuperSampleEpsilon;
    double lead, rest;
    int32_t start, whole;
    if (!started_) {
        started_ = true;
        if (coverage_ > E) {
            // Entry 0 shared with whatever lies before the footprint.
            lead = coverage_;
            const double span = inverse_ - coverage_;
            whole = static_cast<int32_t>(std::floor(E + span));
            rest = span - whole;
            start = 0;
        } else {
            // The footprint starts on the edge of entry 0.
            lead = 0.0;
            whole = static_cast<int32_t>(std::floor(inverse_));
            rest = inverse_ - whole;
            start = -1;
        }
    } else {
        // The rest entry of the run before is this run's lead entry.
        lead = 1.0 - rest_;
        const double span = inverse_ - lead;
        whole = static_cast<int32_t>(std::floor(E + span));
        rest = span - whole;
        start = next_;
    }
    rest_ = rest;
    const int32_t restIndex = start + whole + 1;
    next_ = restIndex;

    SuperSampleRun run;
    run.lead = lead > E ? lead : 0.0;
    run.firstFull = start + 1;
    run.count = whole;
    run.rest = rest > E && restIndex < limit_ ? rest : 0.0;
    reach_ = run.rest > 0.0 ? restIndex + 1 : whole > 0 ? restIndex : start + 1;
    return run;
}

namespace {

// Larger inverse factors, or footprints reaching further, cannot be counted in
// the kernels' int32 entries (and no real picture needs them).
constexpr double MaxInverse = 16777216.0;
constexpr double MaxReach = 1073741824.0;

// One direction of the footprint, up to the choice of the kernel.
struct AxisStart
{
    int32_t first;
    double cover, coverFrac;
    int32_t ratio;
    bool wholeRatio;
};

AxisStart StartOf(double edge, double inverse)
{
    constexpr double E = SuperSampleEpsilon;
    AxisStart a;
    // A position less than 1e-10 below a whole number counts as that number,
    // on either side of 0.
    a.first = static_cast<int32_t>(std::floor(edge + 1e-10));
    a.cover = 1.0 - edge + a.first;
    // A first column (row) covered by no more than E takes no part in any sum:
    // the footprint starts on the edge of the next one.
    if (a.cover <= E) {
        a.first += 1;
        a.cover = 1.0 - edge + a.first;
    }
    a.coverFrac = a.cover - std::trunc(a.cover);
    const double whole = std::trunc(inverse);
    a.ratio = static_cast<int32_t>(whole);
    a.wholeRatio = inverse - whole <= E;
    return a;
}

// The rest of one direction once the kernel is chosen: how far the footprint
// reaches and how much of it lies outside the image.
bool FinishAxis(const AxisStart& a, bool integerRatio, double inverse, int32_t count, int32_t extent,
                int32_t& before, int32_t& after, int32_t& end, int32_t& real, int32_t& padded)
{
    int64_t reach;
    if (integerRatio) {
        // Whole blocks: exactly count x ratio entries, whatever the tolerance
        // of the ratio test left in the inverse factor.
        reach = int64_t(count) * a.ratio;
    } else {
        // Exactly the entries the runs take.
        SuperSampleRunWalk walk(a.coverFrac, inverse, std::numeric_limits<int32_t>::max());
        for (int32_t j = 0; j < count; ++j)
            walk.Next();
        reach = walk.Reach();
    }
    const int64_t last = int64_t(a.first) + reach;
    const int64_t lo = a.first > 0 ? a.first : 0;
    const int64_t hi = last < extent ? last : extent;
    if (hi - lo < 1 || last > std::numeric_limits<int32_t>::max())
        return false;
    before = a.first < 0 ? -a.first : 0;
    after = last > extent ? int32_t(last - extent) : 0;
    end = int32_t(last);
    real = int32_t(hi - lo);
    padded = int32_t(last - a.first);
    return true;
}

} // namespace

SuperSampleGeometry SuperSampleFootprint(ImageSize srcSize, int32_t dstX, int32_t dstY,
                                         int32_t dstWidth, int32_t dstHeight, double invXFactor,
                                         double invYFactor, double xOffset, double yOffset)
{
    SuperSampleGeometry g{};
    g.valid = false;
    if (!(invXFactor > 1.0 && invXFactor <= MaxInverse && invYFactor > 1.0 && invYFactor <= MaxInverse))
        return g;
    if (dstWidth < 1 || dstHeight < 1 || srcSize.width < 1 || srcSize.height < 1)
        return g;
    if (dstWidth * invXFactor > MaxReach || dstHeight * invYFactor > MaxReach)
        return g;
    g.srcLeft = dstX * invXFactor + xOffset;
    g.srcTop = dstY * invYFactor + yOffset;
    if (!(std::fabs(g.srcLeft) <= MaxReach && std::fabs(g.srcTop) <= MaxReach))
        return g;

    const AxisStart x = StartOf(g.srcLeft, invXFactor);
    const AxisStart y = StartOf(g.srcTop, invYFactor);
    g.integerRatio = x.wholeRatio && y.wholeRatio && x.coverFrac <= SuperSampleEpsilon &&
                     y.coverFrac <= SuperSampleEpsilon;
    g.xRatio = x.ratio;
    g.yRatio = y.ratio;
    g.firstColumn = x.first;
    g.firstRow = y.first;
    g.coverX = x.cover;
    g.coverY = y.cover;
    g.coverFracX = x.coverFrac;
    g.coverFracY = y.coverFrac;
    g.valid = FinishAxis(x, g.integerRatio, invXFactor, dstWidth, srcSize.width, g.leftCount,
                         g.rightCount, g.endColumn, g.srcColumns, g.paddedColumns) &&
              FinishAxis(y, g.integerRatio, invYFactor, dstHeight, srcSize.height, g.topCount,
                         g.bottomCount, g.endRow, g.srcRows, g.paddedRows);
    return g;
}

} // namespace prim
