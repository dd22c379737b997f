/*
 * Checks what a resize settles before it computes pixels: the size of the work buffer, the
 * validation of arguments, and the plan that says which destination rectangle to fill and in which
 * mode. The size tests call ResizeBufferSize directly and compare its report with the table layout
 * the driver uses. The plan tests go through SetupCall, whose defaults describe a call that
 * succeeds; a test changes a few fields and looks at the status or the plan. ResizeCheckPlan then
 * ties both halves together by holding a plan against the reported size. The last test repeats
 * some refusals through a public entry and checks that the destination stays untouched.
 */
#include "ResizeGuardHelpers.h"
#include "ResizeInternals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

namespace ri = resize_internals;

TEST(ResizeSetupTest, BufferSizesOfEveryMode)
{
    // The two regions differ in both dimensions, so a size taken from the wrong one would not
    // match the table.
    const ImageRect src{0, 0, 200, 10}, dst{0, 0, 100, 50};
    const struct
    {
        int32_t interpolation;
        int32_t bytes;
    } cases[] = {
        {InterpNearest, 720},
        {InterpLinear, 5328},
        {InterpCubic, 12496},
        {InterpCubicBSpline, 12496},
        {InterpLanczos, 15696},
        {InterpSuperSample, 5024},
        {int32_t(InterpLinear | InterpEdgeFade), 5328},  // flags do not count
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a call that returns success without storing a size fails the
        // comparison below.
        int32_t size = -1;
        EXPECT_EQ(ResizeBufferSize(src, dst, 3, c.interpolation, &size), StatusNoError);
        EXPECT_EQ(size, c.bytes) << "interpolation " << c.interpolation;
    }
    // Super-sampling counts the source region, not the destination.
    int32_t size = -1;
    // The destination shrinks to 7 x 3 while the source stays, and the result must equal the
    // table's 5024.
    EXPECT_EQ(ResizeBufferSize(src, {5, 5, 7, 3}, 3, InterpSuperSample, &size), StatusNoError);
    EXPECT_EQ(size, 5024);
}

// Most calls carry a later fault as well as the one expected, which pins the order: null pointer,
// region size, channel count, interpolation. The first call, for example, also has 2 channels and
// mode 3, yet must report the null pointer.
TEST(ResizeSetupTest, BufferSizeChecksInOrder)
{
    const ImageRect roi{0, 0, 10, 10};
    int32_t size = 1234;
    EXPECT_EQ(ResizeBufferSize(roi, roi, 2, 3, nullptr), StatusNullPointerError);
    EXPECT_EQ(ResizeBufferSize({-1, 0, 10, 10}, roi, 2, 3, &size), StatusSizeError);
    EXPECT_EQ(ResizeBufferSize(roi, {0, 0, 0, 10}, 2, 3, &size), StatusSizeError);
    EXPECT_EQ(ResizeBufferSize(roi, roi, 2, 3, &size), StatusChannelError);
    EXPECT_EQ(ResizeBufferSize(roi, roi, 1, 3, &size), StatusInterpolationError);
    EXPECT_EQ(ResizeBufferSize(roi, roi, 1, 0, &size), StatusInterpolationError);
    // Either edge flag may accompany a mode, but not both together.
    EXPECT_EQ(ResizeBufferSize(roi, roi, 1, int32_t(InterpLinear | InterpEdgeBlend | InterpEdgeFade), &size),
              StatusInterpolationError);
    // A refused call must leave the caller's size as it was.
    EXPECT_EQ(size, 1234);
}

TEST(ResizeSetupTest, BufferSizeTooLargeForInt32IsRefused)
{
    // 2^28 columns of four channels: the size passes 2^31 and used to wrap negative.
    int32_t size = 77;
    // The wide region is the destination here and the source in the next call, because linear
    // tables grow with the destination and super-sampling rows with the source.
    EXPECT_EQ(ResizeBufferSize({0, 0, 1, 1}, {0, 0, 1 << 28, 1}, 4, InterpLinear, &size), StatusSizeError);
    EXPECT_EQ(ResizeBufferSize({0, 0, 1 << 28, 1}, {0, 0, 1, 1}, 4, InterpSuperSample, &size), StatusSizeError);
    EXPECT_EQ(size, 77);
    // A wide region that still fits must pass, so the refusal depends on the computed size and not
    // on width alone.
    EXPECT_EQ(ResizeBufferSize({0, 0, 1, 1}, {0, 0, 1 << 20, 1}, 4, InterpLanczos, &size), StatusNoError);
    EXPECT_GT(size, 0);
}

// The table layout of the driver fits in the reported size for every
// rectangle inside the destination region, every buffer alignment, and the
// modes the small-source rule lowers to.
TEST(ResizeSetupTest, TableLayoutFitsInTheReportedSize)
{
    std::mt19937 rng(5);
    const int32_t modes[] = {InterpNearest, InterpLinear, InterpCubic, InterpLanczos};
    for (int trial = 0; trial < 3000; ++trial) {
        const int32_t dw = 1 + int32_t(rng() % 300), dh = 1 + int32_t(rng() % 300);
        // The rectangle is drawn from 1 to the region's own size, since a plan's rectangle is
        // clipped to the destination region and cannot exceed it.
        const int32_t w = 1 + int32_t(rng() % uint32_t(dw)), h = 1 + int32_t(rng() % uint32_t(dh));
        const int32_t channels = int32_t(rng() % 4) + 1, typeCode = int32_t(rng() % 4);
        const int32_t asked = modes[rng() % 4];
        // The size is reported for the mode asked for, as a caller would query it before the mode
        // is lowered. A 1 x 1 source is enough because super-sampling, which counts the source, is
        // not among the modes.
        const int64_t reported = ri::ResizeBufferBytes({0, 0, 1, 1}, {0, 0, dw, dh}, channels, asked);
        // A made-up address with no memory behind it: the layout may calculate with it but must
        // not read through it. The 64 start values cover each offset within a 64-byte block.
        const auto* buffer = reinterpret_cast<const uint8_t*>(uintptr_t(4096 + rng() % 64));
        // The mode asked for, and those the small-source rule may lower it to.
        std::vector<int32_t> runs{asked};
        if (asked == InterpLanczos)
            runs.push_back(InterpCubic);
        if (asked == InterpLanczos || asked == InterpCubic)
            runs.push_back(InterpLinear);
        for (int32_t mode : runs) {
            // The end is compared with a byte count, so it must be measured from the start of the
            // buffer, including whatever is skipped for alignment.
            const int64_t end = ri::ResizeLayoutWork(buffer, mode, typeCode, w, h, channels, w).end;
            EXPECT_LE(end, reported) << "asked " << asked << " run " << mode << " " << w << "x" << h;
        }
    }
}

// ---------------------------------------------------------------------------
// ResizeSetup.

struct SetupCall
{
    ImageSize srcSize{100, 50};
    ImageRect srcRoi{0, 0, 100, 50};
    ImageRect dstRoi{0, 0, 200, 100};
    double xFactor = 2, yFactor = 2, xShift = 0, yShift = 0;
    int32_t interpolation = InterpLinear;
    int32_t srcStep = 100;
    int32_t channels = 1;
    int32_t typeCode = ri::PixelType8u;
    // The pointers only have to be non-null. No pixels lie behind them, so ResizeSetup must not
    // read or write through them.
    const void* src = this;
    const void* dst = this;
    const uint8_t* buffer = reinterpret_cast<const uint8_t*>(this);

    PrimitiveStatus Run(ri::ResizePlan* plan) const
    {
        return ri::ResizeSetup(src, srcSize, srcRoi, dst, dstRoi, interpolation, buffer, plan, xFactor,
                               yFactor, xShift, yShift, srcStep, channels, typeCode);
    }
    ri::ResizePlan Plan() const
    {
        // The expectation does not stop the test, so after a failed set-up the caller still gets
        // this plan, zeroed except for what ResizeSetup stored.
        ri::ResizePlan plan{};
        EXPECT_EQ(Run(&plan), StatusNoError);
        return plan;
    }
    PrimitiveStatus Status() const
    {
        ri::ResizePlan plan{};
        return Run(&plan);
    }
};

TEST(ResizeSetupTest, WholeImagesDoubledFillTheDestination)
{
    const ri::ResizePlan plan = SetupCall{}.Plan();
    EXPECT_EQ(plan.dstX, 0);
    EXPECT_EQ(plan.dstY, 0);
    EXPECT_EQ(plan.dstWidth, 200);
    EXPECT_EQ(plan.dstHeight, 100);
    EXPECT_EQ(plan.invXFactor, 0.5);
    // The area factor is set for super-sampling only; there it is the product of both factors, as
    // in 0.5 x 0.5 = 0.25 in the next test.
    EXPECT_EQ(plan.areaFactor, 0.0);
    EXPECT_EQ(plan.interpolation, InterpLinear);
}

TEST(ResizeSetupTest, ChecksComeInTheirOrder)
{
    SetupCall s;
    s.buffer = nullptr;
    s.srcSize.width = 0;
    EXPECT_EQ(s.Status(), StatusNullPointerError);  // null before size
    s = SetupCall{};
    s.interpolation = InterpNearest;
    s.buffer = nullptr;
    EXPECT_EQ(s.Status(), StatusNullPointerError);
    s = SetupCall{};
    s.xFactor = 0;
    s.interpolation = 3;
    EXPECT_EQ(s.Status(), StatusResizeFactorError);  // factor before mode
    s = SetupCall{};
    s.interpolation = int32_t(InterpCubic | InterpEdgeBlend | InterpEdgeFade);
    EXPECT_EQ(s.Status(), StatusInterpolationError);
    s = SetupCall{};
    s.interpolation = InterpSuperSample;
    // Super-sampling only reduces: a factor of exactly 1 in one direction is refused even though
    // the other is 0.5.
    s.xFactor = 1.0;
    s.yFactor = 0.5;
    EXPECT_EQ(s.Status(), StatusResizeFactorError);
    s.xFactor = 0.5;
    EXPECT_EQ(s.Plan().areaFactor, 0.25);
}

TEST(ResizeSetupTest, SmallSourcesLowerTheMode)
{
    // The smaller dimension decides. Lanczos needs 6 pixels and falls to cubic at 5 and to linear
    // at 3; the cubic modes hold at 4 and fall to linear at 3. Nearest and super-sampling are not
    // lowered.
    const struct
    {
        ImageSize size;
        int32_t asked, effective;
    } cases[] = {
        {{5, 100}, InterpLanczos, InterpCubic},
        {{100, 5}, InterpLanczos, InterpCubic},
        {{3, 100}, InterpLanczos, InterpLinear},
        {{100, 3}, InterpCubicCatmullRom, InterpLinear},
        {{6, 6}, InterpLanczos, InterpLanczos},
        {{4, 4}, InterpCubicBSpline, InterpCubicBSpline},
        {{1, 1}, InterpNearest, InterpNearest},
        {{2, 2}, InterpSuperSample, InterpSuperSample},
        {{5, 100}, int32_t(InterpLanczos | InterpEdgeBlend), InterpCubic},
    };
    for (const auto& c : cases) {
        SetupCall s;
        s.srcSize = c.size;
        s.srcRoi = {0, 0, c.size.width, c.size.height};
        s.srcStep = c.size.width;
        s.interpolation = c.asked;
        // The default factors of 2 would be refused for super-sampling.
        if (c.asked == InterpSuperSample)
            s.xFactor = s.yFactor = 0.5;
        const ri::ResizePlan plan = s.Plan();
        EXPECT_EQ(plan.interpolation, c.effective) << c.size.width << "x" << c.size.height;
        // The plan keeps the blend flag apart from the mode, so lowering Lanczos to cubic must not
        // lose it.
        EXPECT_EQ(plan.edgeBlend, uint32_t(c.asked) & InterpEdgeBlend);
    }
    // The rule looks at the image, not at the region.
    SetupCall s;
    s.interpolation = InterpLanczos;
    s.srcRoi = {10, 10, 3, 3};
    EXPECT_EQ(s.Plan().interpolation, InterpLanczos);
}

TEST(ResizeSetupTest, RegionsOutsideOrClipped)
{
    SetupCall s;
    // Only 50 columns remain from column 50; doubled, they fill destination columns 100 to 199.
    s.srcRoi = {50, 0, 500, 50};  // wider than the rest of the image: clipped
    EXPECT_EQ(s.Plan().dstX, 100);
    EXPECT_EQ(s.Plan().dstWidth, 100);
    s.srcRoi = {100, 0, 10, 10};
    EXPECT_EQ(s.Status(), StatusRoiOutsideSource);
    s = SetupCall{};
    // The shift moves the 200 mapped columns to -1000 up to -800, entirely left of the destination
    // region. That is a status of its own, not an argument error.
    s.xShift = -1000;
    EXPECT_EQ(s.Status(), StatusNothingToDo);
}

TEST(ResizeSetupTest, RectangleEdges)
{
    SetupCall s;
    s.srcSize = {10, 10};
    s.srcRoi = {0, 0, 10, 10};
    s.dstRoi = {0, 0, 10, 10};
    s.srcStep = 10;
    s.xFactor = s.yFactor = 1;
    // The image maps to 0.3 up to 10.3, and the right edge is clipped to the region at 10. Pixel 0
    // belongs to the rectangle because its centre, 0.5, lies right of 0.3.
    s.xShift = 0.3;
    ri::ResizePlan plan = s.Plan();
    EXPECT_EQ(plan.dstX, 0);
    EXPECT_EQ(plan.dstWidth, 10);
    EXPECT_DOUBLE_EQ(plan.mappedLeft, 0.3);
    EXPECT_EQ(plan.mappedRight, 10.0);
    // With edge blending the rectangle holds only pixels the image covers completely. Pixel 0 is
    // covered from 0.3 on, so it drops out and pixels 1 to 9 remain.
    s.interpolation = int32_t(InterpLinear | InterpEdgeBlend);
    plan = s.Plan();
    EXPECT_EQ(plan.dstX, 1);
    EXPECT_EQ(plan.dstWidth, 9);
    EXPECT_EQ(plan.edgeBlend, InterpEdgeBlend);

    // Centres exactly on the mapped edges are computed at both ends.
    s = SetupCall{};
    s.srcRoi = {0, 0, 5, 50};
    s.xFactor = 1;
    // The five columns map to 2.5 up to 7.5, which are the centres of pixels 2 and 7, so six
    // pixels are computed.
    s.xShift = 2.5;
    plan = s.Plan();
    EXPECT_EQ(plan.dstX, 2);
    EXPECT_EQ(plan.dstX + plan.dstWidth - 1, 7);
}

TEST(ResizeSetupTest, NonFiniteFactorsAndShiftsAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last three cases have finite arguments but overflow on the way: 1 / 1e-320 and 1e300 /
    // 1e-300 exceed the double range, and so does the mapped width 100 x 1e307.
    const struct
    {
        double xFactor, yFactor, xShift, yShift;
    } cases[] = {
        {nan, 1, 0, 0}, {1, nan, 0, 0},  {inf, 1, 0, 0},     {1, 1, nan, 0},
        {1, 1, 0, -inf}, {1e-320, 1, 0, 0}, {1e-300, 1, 1e300, 0}, {1e307, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SetupCall s;
        s.xFactor = c.xFactor;
        s.yFactor = c.yFactor;
        s.xShift = c.xShift;
        s.yShift = c.yShift;
        EXPECT_EQ(s.Status(), StatusResizeFactorError)
            << c.xFactor << " " << c.yFactor << " " << c.xShift << " " << c.yShift;
    }
    // Huge but finite: the edges are clipped in double before they become
    // pixel numbers.
    SetupCall s;
    s.xShift = 1e300;
    EXPECT_EQ(s.Status(), StatusNothingToDo);
    s.xShift = -1e300;
    EXPECT_EQ(s.Status(), StatusNothingToDo);
    s = SetupCall{};
    // The mapped width of 1e252 is still a finite double, so the call succeeds and is clipped to
    // the 200 destination columns.
    s.xFactor = 1e250;
    EXPECT_EQ(s.Plan().dstWidth, 200);
}

TEST(ResizeSetupTest, SourceRowsMustNotOverlapAndOffsetsMustFitInt32)
{
    SetupCall s;
    s.channels = 3;
    s.typeCode = ri::PixelType16u;
    s.srcStep = 599;  // 100 pixels of 6 bytes need 600
    EXPECT_EQ(s.Status(), StatusStepError);
    s.srcStep = 0;
    EXPECT_EQ(s.Status(), StatusStepError);
    s.srcStep = -600;
    EXPECT_EQ(s.Status(), StatusStepError);
    s.srcStep = 600;
    EXPECT_EQ(s.Status(), StatusNoError);
    // 70000 rows of 40000 bytes: 8-bit row offsets pass int32; counted in
    // 4-byte elements they fit.
    s = SetupCall{};
    // The last row starts near 70000 x 40000 = 2.8e9 bytes, above the int32 limit of 2147483647.
    // Divided by 4 for float elements it is 7e8.
    s.srcSize = {10000, 70000};
    s.srcRoi = {0, 0, 10000, 70000};
    s.srcStep = 40000;
    EXPECT_EQ(s.Status(), StatusSizeError);
    s.typeCode = ri::PixelType32f;
    EXPECT_EQ(s.Status(), StatusNoError);
    // A destination region whose pixels cannot be numbered in int32.
    s = SetupCall{};
    s.dstRoi = {std::numeric_limits<int32_t>::max() - 10, 0, 100, 100};
    EXPECT_EQ(s.Status(), StatusSizeError);
}

TEST(ResizeSetupTest, PlansWhoseWorkExceedsTheReportedSizeAreRefused)
{
    SetupCall s;
    ri::ResizePlan plan = s.Plan();
    EXPECT_EQ(ri::ResizeCheckPlan(plan, s.srcSize, s.srcRoi, s.dstRoi, s.interpolation, 1, 0, s.buffer),
              StatusNoError);
    // The same work against a report for a smaller destination region.
    EXPECT_EQ(ri::ResizeCheckPlan(plan, s.srcSize, s.srcRoi, {0, 0, 20, 10}, s.interpolation, 1, 0, s.buffer),
              StatusSizeError);
    // Every edge pass exists; a 16s plan has none and is refused before
    // anything runs.
    s.interpolation = int32_t(InterpLinear | InterpEdgeFade);
    plan = s.Plan();
    EXPECT_EQ(ri::ResizeCheckPlan(plan, s.srcSize, s.srcRoi, s.dstRoi, s.interpolation, 1, 0, s.buffer),
              StatusNoError);
    EXPECT_EQ(ri::ResizeCheckPlan(plan, s.srcSize, s.srcRoi, s.dstRoi, s.interpolation, 1, 3, s.buffer),
              StatusNotImplemented);
}

TEST(ResizeSetupTest, EntriesReportSetUpResultsAndWriteNothing)
{
    // The destination is filled with 9 so that a stray write shows up at the end. The 64 work
    // bytes need not match a reported size, as the calls below are all refused.
    std::vector<uint8_t> src(100 * 50, 7), dst(200 * 100, 9), work(64);
    // A refused call: null work buffer, even for nearest.
    EXPECT_EQ(ResizeImage8uC1(src.data(), {100, 50}, 100, {0, 0, 100, 50}, dst.data(), 200,
                              {0, 0, 200, 100}, 2, 2, 0, 0, InterpNearest, nullptr),
              StatusNullPointerError);
    // Zero source width and a null destination together: the entry must keep the order of the
    // set-up and report the null pointer.
    EXPECT_EQ(ResizeImage8uC1(src.data(), {0, 50}, 100, {0, 0, 100, 50}, nullptr, 200, {0, 0, 200, 100},
                              2, 2, 0, 0, InterpNearest, work.data()),
              StatusNullPointerError);
    EXPECT_EQ(ResizeImage8uC1(src.data(), {100, 50}, 100, {100, 0, 100, 50}, dst.data(), 200,
                              {0, 0, 200, 100}, 2, 2, 0, 0, InterpNearest, work.data()),
              StatusRoiOutsideSource);
    EXPECT_EQ(dst, std::vector<uint8_t>(200 * 100, 9));
}

} // namespace
