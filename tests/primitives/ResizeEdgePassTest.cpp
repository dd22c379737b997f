/*
 * Checks the pass that writes the partly covered pixels around a resized rectangle, by calling its
 * kernel tables directly and by going through the resize entries. The direct tests lay out an
 * image with a one-pixel border, hand a kernel the address of the rectangle's first pixel plus
 * four mapped edges, and compare the border with hand-worked or recomputed values. EdgeTableOf
 * picks the table for a processor variant and a blend or fade mode, and Canvas holds the image for
 * two of these tests. The last test calls an entry with shifts and factors, so the edges and the
 * rectangle are derived by the code under test.
 */
#include "ResizeGuardHelpers.h"
#include "ResizeInternals.h"
#include "VariantHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// The edge pass tables of the other processor builds.
#define DECLARE_EDGE_TABLES(ns)                                                                    \
    namespace prim::ns {                                                                           \
    extern const prim::baseline::EdgePassKernel EdgeBlendTable[9];                                 \
    extern const prim::baseline::EdgePassKernel EdgeFadeTable[9];                                  \
    }
// Nine kernels per table: three element types times three channel counts, indexed as in
// Canvas::Run. The baseline tables need no declaration here because EdgeTableOf reaches them
// through resize_internals.
DECLARE_EDGE_TABLES(sse3)
DECLARE_EDGE_TABLES(ssse3)
DECLARE_EDGE_TABLES(sse41)
#undef DECLARE_EDGE_TABLES

namespace {

namespace ri = resize_internals;

// A variant without a case of its own gets the baseline table. The kernels may use the
// instructions of their variant, so callers take the number from SupportedVariants() or pass the
// baseline.
const ri::EdgePassKernel* EdgeTableOf(int variant, bool fade)
{
    switch (variant) {
    case CpuVariantSse3: return fade ? prim::sse3::EdgeFadeTable : prim::sse3::EdgeBlendTable;
    case CpuVariantSsse3: return fade ? prim::ssse3::EdgeFadeTable : prim::ssse3::EdgeBlendTable;
    case CpuVariantSse41: return fade ? prim::sse41::EdgeFadeTable : prim::sse41::EdgeBlendTable;
    default: return fade ? ri::EdgeFadeTable : ri::EdgeBlendTable;
    }
}

// A (W + 2) x (H + 2) image of one type and channel count: the rectangle of
// W x H pixels at (1, 1) holds `inner`, every other pixel `old`.
struct Canvas
{
    // W and H count the rectangle without its border; step is in bytes and includes the border but
    // no padding.
    int32_t type, channels, W, H, step;
    std::vector<uint8_t> bytes;

    Canvas(int32_t type_, int32_t channels_, int32_t W_, int32_t H_, double inner, double old)
        : type(type_), channels(channels_), W(W_), H(H_)
    {
        // Must be set before the loop below, since Set finds its element through At, which
        // multiplies by step.
        step = (W + 2) * channels * ResizeElementBytes(type);
        bytes.resize(size_t(step * (H + 2)));
        for (int32_t y = 0; y < H + 2; ++y)
            for (int32_t x = 0; x < W + 2; ++x)
                for (int c = 0; c < channels; ++c)
                    Set(x, y, c, x >= 1 && x <= W && y >= 1 && y <= H ? inner : old);
    }
    // Byte offset of one channel. In a 32f image with 3 channels, x = 1, y = 0, c = 2 gives (3 +
    // 2) * 4 = 20.
    size_t At(int32_t x, int32_t y, int c) const
    {
        return size_t(y * step + (x * channels + c) * ResizeElementBytes(type));
    }
    // The value must fit the element type: a fraction is cut off, and converting an out-of-range
    // double to an integer is undefined. Negative values therefore belong in 32f canvases only.
    // memcpy stores the wider types without treating the byte vector as an array of them.
    void Set(int32_t x, int32_t y, int c, double v)
    {
        uint8_t* p = &bytes[At(x, y, c)];
        if (type == ResizeType8u) {
            *p = uint8_t(v);
        } else if (type == ResizeType16u) {
            const uint16_t u = uint16_t(v);
            std::memcpy(p, &u, 2);
        } else {
            const float f = float(v);
            std::memcpy(p, &f, 4);
        }
    }
    double Get(int32_t x, int32_t y, int c) const { return ResizeElementAt(bytes, At(x, y, c), type); }
    void Run(const ri::EdgePassKernel* table, double left, double right, double top, double bottom)
    {
        // The table goes by type first, then by 1, 3 or 4 channels: 16u with 3 channels is 3 * 1 +
        // 1 = 4. The kernel receives pixel (1, 1), so the left column and top row lie before that
        // pointer, inside the border.
        table[3 * type + (channels == 1 ? 0 : channels == 3 ? 1 : 2)](&bytes[At(1, 1, 0)], step, W, H, left, right,
                                                                      top, bottom);
    }
};

// Mapped edges in canvas units (the rectangle spans 1 .. W + 1 and 1 .. H + 1).
// Expected values: side for the left column and the top row, corner for the
// top-left pixel; NaN: left as it was. Right and bottom edges given as whole
// numbers write nothing.
struct EdgeCase
{
    const char* name;
    int32_t type;
    bool fade;
    double left, top;
    double inner, old;
    double side, corner;
};

TEST(ResizeEdgePassTest, RingValuesOfEveryMember)
{
    // NaN can't collide with a real expected value, but it also compares unequal to itself, so the
    // checks below must use std::isnan.
    const double keep = std::numeric_limits<double>::quiet_NaN();
    // Coverage is the part of the border pixel past the edge: left = 0.75 covers 0.25, and the
    // corner takes the product, 0.0625. For 16u blend the side is (0 - 65535) * 0.25 + 65535 =
    // 49151.25, stored as 49151, and the corner 61439.0625, stored as 61439. Integer results round
    // to nearest, so 127.5 becomes 128, while a fade of 1 gives 0.5 -> 1 at the side and 0.25 -> 0
    // in the corner.
    const EdgeCase cases[] = {
        {"8u blend half", ResizeType8u, false, 0.5, 0.5, 255, 0, 128, 64},
        {"8u fade half", ResizeType8u, true, 0.5, 0.5, 255, 77, 128, 64},
        {"8u fade of 1", ResizeType8u, true, 0.5, 0.5, 1, 200, 1, 0},
        {"16u blend quarter", ResizeType16u, false, 0.75, 0.75, 0, 65535, 49151, 61439},
        {"32f blend quarter", ResizeType32f, false, 0.75, 0.75, 6, -2, 0.0, -1.5},
        {"32f fade unclamped", ResizeType32f, true, 0.5, 0.5, -1000, 5, -500, -250},
        {"whole edges", ResizeType8u, false, 1.0, 1.0, 255, 9, keep, keep},
        {"within 1e-10 of whole", ResizeType16u, true, 1.0 + 0.5e-10, 1.0 + 0.5e-10, 500, 9, keep, keep},
        // 1 - 2e-10 is 1.0 in single precision: the inner value itself.
        {"2e-10 blend", ResizeType8u, false, 1.0 + 2e-10, 1.0 + 2e-10, 201, 3, 201, 201},
        {"2e-10 fade", ResizeType32f, true, 1.0 + 2e-10, 1.0 + 2e-10, 0.375, 3, 0.375, 0.375},
    };
    for (const EdgeCase& c : cases)
        for (int32_t channels : {1, 3, 4})
            for (int v : SupportedVariants()) {
                SCOPED_TRACE(std::string(c.name) + " C" + std::to_string(channels) + " variant " + std::to_string(v));
                // Single-pixel, single-column and single-row rectangles make one inner pixel or
                // line serve several border pixels; 17 gives a longer row.
                for (const auto& size : {std::pair<int32_t, int32_t>{5, 3}, {1, 1}, {1, 4}, {17, 1}}) {
                    const int32_t W = size.first, H = size.second;
                    Canvas canvas(c.type, channels, W, H, c.inner, c.old);
                    // W + 1 and H + 1 are whole, so only the left and top sides are active.
                    canvas.Run(EdgeTableOf(v, c.fade), c.left, W + 1, c.top, H + 1);
                    for (int32_t y = 0; y < H + 2; ++y)
                        for (int32_t x = 0; x < W + 2; ++x) {
                            const bool rect = x >= 1 && x <= W && y >= 1 && y <= H;
                            const bool leftRing = x == 0 && y >= 1 && y <= H;
                            const bool topRing = y == 0 && x >= 1 && x <= W;
                            const bool corner = x == 0 && y == 0;
                            // Starts from the untouched image, so a stray write to the rectangle,
                            // the right or bottom border or the other three corners fails as well.
                            double expected = rect ? c.inner : c.old;
                            if ((leftRing || topRing) && !std::isnan(c.side))
                                expected = c.side;
                            if (corner && !std::isnan(c.corner))
                                expected = c.corner;
                            for (int ch = 0; ch < channels; ++ch)
                                ASSERT_EQ(canvas.Get(x, y, ch), expected)
                                    << "pixel " << x << "," << y << " channel " << ch << " of " << W << "x" << H;
                        }
                }
            }
}

TEST(ResizeEdgePassTest, TrailingEdgesAndTinyCoverage)
{
    // Right and bottom edges 1e-12 past the rectangle: blend writes the old
    // value back, fade writes 0, the 32f fade inner x 1e-12; the corner is
    // inner x 1e-24 in float. Within 1e-10 under the next whole pixel: no
    // ring.
    for (int32_t type : {ResizeType8u, ResizeType16u, ResizeType32f})
        for (bool fade : {false, true}) {
            SCOPED_TRACE("type " + std::to_string(type) + (fade ? " fade" : " blend"));
            const int32_t W = 6, H = 2;
            Canvas canvas(type, 1, W, H, 200, 50);
            canvas.Run(EdgeTableOf(CpuVariantBaseline, fade), 1.0, W + 1 + 1e-12, 1.0, H + 1 + 1e-12);
            // Repeats the double addition so that c carries its rounding. With W = 6 and H = 2, 7
            // + 1e-12 and 3 + 1e-12 round to the same fraction, which lets one c serve both sides.
            const float c = float((W + 1 + 1e-12) - (W + 1));
            const double side = type == ResizeType32f ? (fade ? double(200.0f * c) : double((200.0f - 50.0f) * c + 50.0f))
                                                      : (fade ? 0 : 50);
            for (int32_t y = 1; y <= H; ++y)
                EXPECT_EQ(canvas.Get(W + 1, y, 0), side) << "right ring row " << y;
            for (int32_t x = 1; x <= W; ++x)
                EXPECT_EQ(canvas.Get(x, H + 1, 0), side) << "bottom ring column " << x;
            // Left is whole, so this corner has no coverage. Only fade can show a mistake here: it
            // would store about 0, while blend would put 50 back.
            EXPECT_EQ(canvas.Get(0, H + 1, 0), 50) << "no left side, no corner";

            Canvas whole(type, 1, W, H, 200, 50);
            // The coverage would be almost 1, so a ring written by mistake would put about 200
            // over 50 in either mode, and the byte comparison would catch it.
            whole.Run(EdgeTableOf(CpuVariantBaseline, fade), 1.0, W + 1 + (1 - 0.5e-10), 1.0, H + 1 + (1 - 0.5e-10));
            EXPECT_TRUE(whole.bytes == Canvas(type, 1, W, H, 200, 50).bytes);
        }
}

// The 32f one-channel rows run in blocks of eight after an aligning head:
// every width, alignment and row step gives the plain loop's values.
TEST(ResizeEdgePassTest, BlockedFloatRowsMatchTheScalarFormula)
{
    std::mt19937 rng(808);
    for (int v : SupportedVariants())
        for (bool fade : {false, true})
            for (int32_t width = 1; width <= 40; ++width)
                for (int32_t shift = 0; shift < 4; ++shift)
                    for (int32_t pad : {0, 3}) {
                        const int32_t H = 3, stepFloats = width + 2 + pad;
                        // One border row above and below; the 8 extra floats leave room for the
                        // shift.
                        std::vector<float> block(size_t(stepFloats * (H + 2) + 8));
                        // Multiples of 1/8 from -125 to 125 are exact in float, and so are their
                        // differences, so rounding enters only with the product and the sum.
                        for (float& f : block)
                            f = float(int(rng() % 2001) - 1000) / 8.0f;
                        // The pass overwrites the border in place, so the old values must be saved
                        // first.
                        const std::vector<float> before = block;
                        float* origin = block.data() + shift + stepFloats + 1;
                        const double left = 1.0, top = 0.6, right = width + 0.45, bottom = H + 0.2;
                        // Entry 6 is 32f with one channel (3 * 2 + 0), and the step is in bytes.
                        // The expected coverages use only the fractional part of an edge: top 0.6
                        // covers 0.4 and bottom H + 0.2 covers 0.2.
                        EdgeTableOf(v, fade)[6](origin, stepFloats * 4, width, H, left, right, top, bottom);
                        const float ct = float(1.0 - 0.6);
                        // Compares bit for bit, so a kernel must round exactly like this formula.
                        // A failed assertion leaves only the lambda, and the remaining elements
                        // are still checked.
                        auto expect = [&](int32_t x, int32_t ringY, int32_t innerY, float c) {
                            const float in = before[size_t(origin - block.data() + innerY * stepFloats + x)];
                            const float old = before[size_t(origin - block.data() + ringY * stepFloats + x)];
                            const float want = fade ? in * c : (in - old) * c + old;
                            const float got = block[size_t(origin - block.data() + ringY * stepFloats + x)];
                            ASSERT_EQ(std::memcmp(&got, &want, 4), 0)
                                << "variant " << v << " width " << width << " shift " << shift << " x " << x;
                        };
                        // Corners stay out of this loop, as their coverage is a product of two
                        // sides.
                        for (int32_t x = 0; x < width; ++x) {
                            expect(x, -1, 0, ct);
                            expect(x, H, H - 1, float(std::fmod(bottom, 1.0)));
                        }
                    }
}

// Through the entries: the rectangle and ring placed by the mapped edges.
struct EntryEdges
{
    const char* name;
    // With source columns starting at 0, the mapped span is xShift to xShift + srcWidth * xFactor:
    // 3.3 + 2 * 1.2 = 5.7 in the third case. The vertical factor stays at its default of 1.
    double xShift, yShift, xFactor;
    int32_t srcWidth;
    PrimitiveStatus status;
    int32_t x0, x1, y0, y1;  // rectangle
    double left, right, top, bottom;  // ring values (0: no ring on that side)
};

TEST(ResizeEdgePassTest, EntriesPlaceTheRingByTheMappedEdges)
{
    const EntryEdges cases[] = {
        // Mapped 1.5 .. 5.5 across, 0.5 .. 4.5 down: rectangle (2, 1) .. (5, 4),
        // every side half covered, corners a quarter.
        {"halves", 1.5, 0.5, 1.0, 4, StatusNoError, 2, 5, 1, 4, 128, 128, 128, 128},
        // 0.3 .. 4.3 across in a region from column 0: ring column 0 at 0.7.
        {"region column 0", 0.3, 0.0, 1.0, 4, StatusNoError, 1, 4, 0, 4, 179, 77, 0, 0},
        // 3.3 .. 5.7: column 4 alone, ring columns 3 and 5 at 0.7.
        {"one column", 3.3, 0.0, 1.2, 2, StatusNoError, 4, 5, 0, 4, 179, 179, 0, 0},
        // 3.3 .. 4.7 covers no pixel fully.
        {"no whole pixel", 3.3, 0.0, 1.4, 1, StatusNothingToDo, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const EntryEdges& e : cases) {
        SCOPED_TRACE(e.name);
        ResizeCall c;
        c.typeCode = ResizeType8u;
        c.channels = 1;
        c.srcSize = {e.srcWidth, 4};
        c.srcStep = e.srcWidth;
        c.srcRoi = {0, 0, e.srcWidth, 4};
        c.dstSize = {9, 6};
        c.dstStep = 9;
        c.dstRoi = {0, 0, 9, 6};
        c.xFactor = e.xFactor;
        c.xShift = e.xShift;
        c.yShift = e.yShift;
        c.interpolation = int32_t(InterpNearest | InterpEdgeBlend);
        // A source of 255 over a zero destination makes each result 255 times its coverage: 0.7
        // gives 178.5, stored as 179, and 0.3 gives 76.5, stored as 77.
        std::vector<uint8_t> src(size_t(e.srcWidth * 4), 255), dst(9 * 6, 0), work(4096);
        ASSERT_EQ(CallResizeEntry(c, src.data(), dst.data(), work.data()), e.status);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                const bool inX = x >= e.x0 && x < e.x1, inY = y >= e.y0 && y < e.y1;
                // The columns just outside the rectangle hold the side values, and anything
                // further out is 0.
                const double cx = inX ? 255 : x == e.x0 - 1 ? e.left : x == e.x1 ? e.right : 0;
                const double cy = inY ? 255 : y == e.y0 - 1 ? e.top : y == e.y1 ? e.bottom : 0;
                // A corner: the product of the two coverages (255 x a x b).
                const double expected = inX && inY ? 255 : inX ? cy : inY ? cx : std::trunc(cx * cy / 255 + 0.5000001);
                // In the halves case a corner is 128 * 128 / 255 = 64.25, which the rounding above
                // turns into 64, the same as 255 * 0.25 = 63.75 rounded. When the call has nothing
                // to do, the whole destination must still be 0.
                EXPECT_EQ(dst[size_t(y * 9 + x)], e.status == StatusNoError ? expected : 0) << x << "," << y;
            }
    }
}

} // namespace
