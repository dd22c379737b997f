// Block kernels of the one-channel float whole-ratio reduction: X x Y blocks
// for X and Y from 2, 4, 8 and 16, each ratio pair its own kernel.
#include "primitives/SuperSampleRows.h"

namespace prim::PRIM_VARIANT {
namespace {

using namespace supersample;

template <int X, int Y>
void Block(const float* src, float* dst, int32_t srcStep, int32_t dstStep, int32_t srcWidth,
           int32_t dstHeight, double areaFactor, float* workRow)
{
    if (dstHeight < 1 || srcWidth < 1)
        return;
    // Only whole blocks: a width that is not a multiple of X (never passed by
    // the whole-ratio kernel) leaves its last columns out rather than read
    // entries this row did not fill.
    const int32_t blocks = srcWidth / X;
    BandRange range;
    const float* rows[Y];
    const float* s = src;
    float* d = dst;
    for (int32_t r = 0; r < dstHeight; ++r) {
        for (int k = 0; k < Y; ++k)
            rows[k] = RowAt(s, srcStep, k);
        range.Reset();
        RowSegment<float> seg;
        seg.rows = rows;
        seg.rowCount = Y;
        AddSegment(seg, srcWidth, 1, 1, workRow, range);
        BlockSums(workRow, blocks, X, 1, 1);
        ConvertRow(workRow, d, blocks, 1, 1, areaFactor, BandBounds<float>(range, 1));
        s = RowAt(s, srcStep, Y);
        d = RowAt(d, dstStep, 1);
    }
}

} // namespace

#define PRIM_BLOCK_KERNEL(XR, YR)                                                                    \
    void SuperSampleBlock32fC1X##XR##Y##YR(const float* src, float* dst, int32_t srcStep,            \
                                         int32_t dstStep, int32_t srcWidth, int32_t dstHeight,     \
                                         double areaFactor, float* workRow)                         \
    {                                                                                              \
        Block<XR, YR>(src, dst, srcStep, dstStep, srcWidth, dstHeight, areaFactor, workRow);        \
    }
#define PRIM_BLOCK_ROW(X)                                                                          \
    PRIM_BLOCK_KERNEL(X, 2) PRIM_BLOCK_KERNEL(X, 4) PRIM_BLOCK_KERNEL(X, 8) PRIM_BLOCK_KERNEL(X, 16)
PRIM_BLOCK_ROW(2)
PRIM_BLOCK_ROW(4)
PRIM_BLOCK_ROW(8)
PRIM_BLOCK_ROW(16)
#undef PRIM_BLOCK_ROW
#undef PRIM_BLOCK_KERNEL

const int32_t SuperSampleRatioMap[17] = {-1, -1, 0, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, 3};

const SuperSampleBlockKernel SuperSampleBlockTable[16] = {
    &SuperSampleBlock32fC1X2Y2,  &SuperSampleBlock32fC1X2Y4,  &SuperSampleBlock32fC1X2Y8,
    &SuperSampleBlock32fC1X2Y16, &SuperSampleBlock32fC1X4Y2,  &SuperSampleBlock32fC1X4Y4,
    &SuperSampleBlock32fC1X4Y8,  &SuperSampleBlock32fC1X4Y16, &SuperSampleBlock32fC1X8Y2,
    &SuperSampleBlock32fC1X8Y4,  &SuperSampleBlock32fC1X8Y8,  &SuperSampleBlock32fC1X8Y16,
    &SuperSampleBlock32fC1X16Y2, &SuperSampleBlock32fC1X16Y4, &SuperSampleBlock32fC1X16Y8,
    &SuperSampleBlock32fC1X16Y16,
};

} // namespace prim::PRIM_VARIANT
