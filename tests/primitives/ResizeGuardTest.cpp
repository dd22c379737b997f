/*
 * Sends randomly generated resize calls through RunGuardedResize and checks the status that comes
 * back. The first test runs eight modes with three flag settings each; the second spoils one field
 * of a random call and expects the status that belongs to it.
 */
#include "ResizeGuardHelpers.h"
#include "VariantHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ResizeGuardTest, NothingOutsideTheRectangleChangesInAnyModeOrVariant)
{
    const int32_t modes[] = {InterpNearest,         InterpLinear,   InterpCubic,
                             InterpCubicBSpline,    InterpCubicBC,  InterpCubicCatmullRom,
                             InterpSuperSample,     InterpLanczos};
    const uint32_t flags[] = {0u, InterpEdgeBlend, InterpEdgeFade};
    std::mt19937 rng(20240611);
    ForEachVariant([&](int) {
        for (int32_t mode : modes)
            for (uint32_t flag : flags)
                for (int trial = 0; trial < 60; ++trial) {
                    // The mode and the flag share one integer, joined as unsigned bits and cast
                    // back for the call.
                    const ResizeCall c = RandomResizeCall(rng, int32_t(uint32_t(mode) | flag));
                    const PrimitiveStatus status = RunGuardedResize(c, rng());
                    EXPECT_TRUE(status == StatusNoError || status == StatusNothingToDo)
                        << c.Describe() << " status " << status;
                }
    });
}

// Calls the set-up refuses, whatever the mode: the destination stays as it was.
TEST(ResizeGuardTest, RefusedCallsLeaveTheDestinationUntouched)
{
    std::mt19937 rng(77);
    const double nan = std::nan("");
    for (int trial = 0; trial < 200; ++trial) {
        ResizeCall c = RandomResizeCall(rng, trial % 2 ? InterpLinear : InterpNearest);
        PrimitiveStatus expected = StatusNoError;
        // Seven cases against two alternating modes repeat after 14 trials, so 200 trials meet
        // each case in both modes.
        switch (trial % 7) {
        case 0: c.xFactor = -c.xFactor; expected = StatusResizeFactorError; break;
        case 1: c.yShift = nan; expected = StatusResizeFactorError; break;
        case 2: c.xFactor = HUGE_VAL; expected = StatusResizeFactorError; break;
        // One byte less than a full row of pixels.
        case 3: c.srcStep = c.srcSize.width * ResizePixelBytes(c) - 1; expected = StatusStepError; break;
        case 4: c.interpolation = 3; expected = StatusInterpolationError; break;
        case 5: c.srcRoi.x = c.srcSize.width; expected = StatusRoiOutsideSource; break;
        // A shift of a million pixels to the left leaves no destination pixel covered.
        case 6: c.xShift = -1e6; expected = StatusNothingToDo; break;
        }
        EXPECT_EQ(RunGuardedResize(c, rng()), expected) << c.Describe();
    }
}

} // namespace
