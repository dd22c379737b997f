// Alpha compositing (PasteBlend) and pixel arithmetic (AddInPlace,
// SubtractInPlace).
#include "ZImage/ZImage.h"

#include "ZImageCopyTestSupport.h"
#include "ZImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace copytest;
using zimagetest::ForeignRecord;


namespace
{
// Gives the sample in the units of its depth: whole numbers 0 to 255 or 0 to 65535, or a float
// from 0 up to but not including 1. A double holds each of these exactly, so the tests can compare
// with ==.
double RandomSample(int depth, std::mt19937& rng)
{
    if (depth == D8)
        return double(rng() % 256);
    if (depth == D16)
        return double(rng() % 65536);
    return double(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng));
}

// Alphas of every kind: transparent, opaque, in between, and for float
// sources values beyond [0, 1] and NaN.
double RandomAlpha(int depth, std::mt19937& rng)
{
    // Nine entries, matching the rng() % 9 below; change both together. NAN and the values outside
    // [0, 1] come only from here, since RandomSample stays inside the range.
    static const double floats[] = {0.0, 1.0, 0.5, -0.5, 1.5, -0.0, 1e30, -1e30, NAN};
    // About one alpha in three is a special value. Plain random draws would rarely hit fully
    // transparent or fully opaque, above all at 16 bits.
    if (rng() % 3 == 0)
    {
        if (depth == DF)
            return floats[rng() % 9];
        return rng() % 2 ? FullOf(depth) : 0.0;
    }
    return RandomSample(depth, rng);
}

// Writes whole pixels through Set, so nothing is aimed at the padding behind a row. Channel 3 of
// an Rgba layout gets RandomAlpha and the rest RandomSample. With Grey as the layout just channel
// 0 is written, whatever the image has.
void Fill(ZImage& im, int depth, int layout, std::mt19937& rng)
{
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            for (int c = 0; c < ChannelsOf(layout); ++c)
                Set(im, x, y, c, layout == Rgba && c == 3 ? RandomAlpha(depth, rng) : RandomSample(depth, rng));
}

float ClampedAlpha(double a)
{
    const float f = float(a);
    // The comparison comes first because it is false for NaN, which so ends as 0; std::min(NaN,
    // 1.0f) would hand the NaN on. Examples: 1.5 gives 1, -0.5 gives 0.
    return f > 0.0f ? std::min(f, 1.0f) : 0.0f;
}

// Expects dst to be before with src (RGBA of depth sd) composited at (x, y)
// over the pixels that land inside dst, and every other byte as before.
::testing::AssertionResult BlendMatchesModel(const ZImage& src, int sd, const ZImage& dst, const ZImage& before,
                                             int dd, int dl, int x, int y)
{
    // The part of src that lands in dst. A 300 x 4 source at (7, 3) in a 290 x 6 image gives
    // min(300, 283) = 283 by min(4, 3) = 3. x and y must lie inside dst, or the size would be zero
    // or negative.
    const int w = std::min(src.width(), dst.width() - x), h = std::min(src.height(), dst.height() - y);
    const GflBitmap* b = dst.getBitmap();
    // Both arrays are indexed with dst's BytesPerLine below, so before must have the same row
    // length as dst, padding included.
    const std::vector<uint8_t> now = Bytes(dst), was = Bytes(before);
    for (int row = 0; row < b->Height; ++row)
        for (uint32_t i = 0; i < b->BytesPerLine; ++i)
        {
            // The pixel that byte i belongs to. Padding bytes get an index of Width or more, so
            // they count as outside and must be unchanged too.
            const int px = int(i) / b->BytesPerPixel;
            const bool inside = row >= y && row < y + h && px >= x && px < x + w && px < b->Width;
            const size_t at = size_t(row) * b->BytesPerLine + i;
            if (!inside && now[at] != was[at])
                return ::testing::AssertionFailure() << "byte " << i << " of row " << row << " outside changed";
        }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
            double s[4];
            for (int c = 0; c < 4; ++c)
                s[c] = Get(src, i, j, c);
            // The alpha is brought to float first and clamped afterwards, so integer and float
            // sources go through the same rule.
            const float a = ClampedAlpha(ConvertSample(s[3], sd, DF, false));
            // The colour is converted to dst's depth and layout before it is blended, so any
            // rounding of the conversion is already in it. A 16-bit 128 becomes 1 in 8 bits, and
            // at half alpha over 0 that ends as 0.
            const std::array<double, 4> colour = ConvertPixel(s, sd, Rgba, dd, dl);
            for (int c = 0; c < ChannelsOf(dl); ++c)
            {
                const double d = Get(before, x + i, y + j, c);
                // Compositing never touches dst's own alpha: channel 3, which exists in Rgba
                // destinations alone, must still hold the old value.
                const double want = c == 3 ? d : BlendSample(d, colour[c], a, dd);
                const double got = Get(dst, x + i, y + j, c);
                // Exact comparison with no tolerance. NaN differs from itself, so a NaN that was
                // expected needs its own test.
                if (got != want && !(std::isnan(got) && std::isnan(want)))
                    return ::testing::AssertionFailure()
                           << "pixel (" << i << ", " << j << ") channel " << c << ": got " << got << ", want " << want
                           << " (alpha " << s[3] << ", colour " << colour[c] << ", under " << d << ")";
            }
        }
    return ::testing::AssertionSuccess();
}

// Builds a 1 x 1 image from values in channel order and in the units of the depth: 0 to 255 for 8
// bits, nominally 0 to 1 for 32. Give one value for each channel of the layout.
ZImage Pixel(int layout, int bits, std::initializer_list<double> values)
{
    ZImage im(1, 1, TypeOf(layout), bits, false);
    int c = 0;
    for (double v : values)
        Set(im, 0, 0, c++, v);
    return im;
}
}  // namespace

// RGBA sources of each depth over every destination layout, with padded rows,
// rows longer than the blend's chunk of 256 pixels, and the source hanging
// over dst's right and bottom edges.
TEST(ZImageBlend, EveryDestinationMatchesTheCompositingRule)
{
    for (int sd = 0; sd < 3; ++sd)
        for (int dd = 0; dd < 3; ++dd)
            for (int dl = 0; dl < 3; ++dl)
            {
                SCOPED_TRACE(Name(sd, Rgba) + " over " + Name(dd, dl));
                // Each combination has its own seed from 0 to 26, so its data don't depend on
                // which others ran before. Source depth 1, destination depth 2 and layout 0 give
                // (1 * 3 + 2) * 3 + 0 = 15.
                std::mt19937 rng(unsigned((sd * 3 + dd) * 3 + dl));
                // 300 pixels wide so that the 283 left after clipping still pass one chunk: 256
                // and then 27.
                ZImage src(300, 4, GFL_RGBA, BitsOf(sd), false);
                Fill(src, sd, Rgba, rng);
                ZImage dst(PaddedRecord(290, 6, dd, dl, 12, 0x5C));
                Fill(dst, dd, dl, rng);
                const ZImage before(dst);
                src.PasteBlend(dst, 7, 3);  // 283 x 3 of the source land in dst
                ASSERT_TRUE(BlendMatchesModel(src, sd, dst, before, dd, dl, 7, 3));

                ZImage small(5, 2, GFL_RGBA, BitsOf(sd), false);
                Fill(small, sd, Rgba, rng);
                // dst already carries the first blend, so a new snapshot is needed as the
                // background for the second. This source lies wholly inside dst and is not
                // clipped.
                const ZImage again(dst);
                small.PasteBlend(dst, 0, 0);
                ASSERT_TRUE(BlendMatchesModel(small, sd, dst, again, dd, dl, 0, 0));
            }
}

TEST(ZImageBlend, ListedValues)
{
    // One source pixel blended onto one destination pixel. The expected values are in dst's depth
    // and layout, one for each of its channels.
    struct Case
    {
        const char* what;
        ZImage src;
        ZImage dst;
        std::vector<double> want;
    };
    // Not const, as PasteBlend writes into each case's dst. An 8-bit alpha counts as a / 255, so
    // 255 at 128 over 0 is 255 * 128 / 255 = 128. The grey case expects 18, where a plain average
    // of 10, 20 and 30 would be 20.
    Case cases[] = {
        {"opaque replaces", Pixel(Rgba, 8, {10, 20, 30, 255}), Pixel(Rgb, 8, {200, 100, 0}), {10, 20, 30}},
        {"transparent keeps", Pixel(Rgba, 8, {10, 20, 30, 0}), Pixel(Rgb, 8, {200, 100, 0}), {200, 100, 0}},
        {"255 at 128 over 0", Pixel(Rgba, 8, {255, 255, 255, 128}), Pixel(Rgb, 8, {0, 0, 0}), {128, 128, 128}},
        // 255 * (1 - 0.30196) + 0.30196 * 255 = 254.99998 in float, truncated.
        {"255 over 255 at 77", Pixel(Rgba, 8, {255, 255, 255, 77}), Pixel(Rgb, 8, {255, 255, 255}), {254, 254, 254}},
        // The 16-bit colours go to 8 bits by the integer rule (65535, 32768,
        // 128 give 255, 128, 1); the alpha is scaled by 1 / 65535.
        {"16-bit RGBA over 8-bit RGB", Pixel(Rgba, 16, {65535, 32768, 128, 32768}), Pixel(Rgb, 8, {0, 0, 0}),
         {127, 64, 0}},
        {"the alpha of dst stays", Pixel(Rgba, 8, {255, 0, 0, 255}), Pixel(Rgba, 8, {0, 0, 0, 9}), {255, 0, 0, 9}},
        {"over grey, weighted", Pixel(Rgba, 8, {10, 20, 30, 255}), Pixel(Grey, 8, {0}), {18}},
        // Float alphas beyond [0, 1] act as 1 and 0; unclamped they would wrap
        // the integer samples (382.5 or -127.5 in 8 bits).
        {"alpha 1.5 over 8 bits", Pixel(Rgba, 32, {1.0, 1.0, 1.0, 1.5}), Pixel(Rgb, 8, {0, 0, 0}), {255, 255, 255}},
        {"alpha -0.5 over 8 bits", Pixel(Rgba, 32, {1.0, 1.0, 1.0, -0.5}), Pixel(Rgb, 8, {0, 0, 0}), {0, 0, 0}},
        {"alpha 1.5 over 16 bits", Pixel(Rgba, 32, {1.0, 0.0, 1.0, 1.5}), Pixel(Rgb, 16, {0, 65535, 7}),
         {65535, 0, 65535}},
        {"alpha NaN over 16 bits", Pixel(Rgba, 32, {1.0, 0.0, 1.0, NAN}), Pixel(Rgb, 16, {0, 65535, 7}),
         {0, 65535, 7}},
        {"alpha 2 over float", Pixel(Rgba, 32, {0.25, 0.5, 0.75, 2.0}), Pixel(Rgb, 32, {1.0, 1.0, 1.0}),
         {0.25, 0.5, 0.75}},
    };
    for (Case& c : cases)
    {
        c.src.PasteBlend(c.dst, 0, 0);
        std::vector<double> got;
        for (int k = 0; k < c.dst.componentsPerPixel(); ++k)
            got.push_back(Get(c.dst, 0, 0, k));
        // Comparing whole vectors also checks the number of channels.
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST(ZImageBlend, ImagesWithoutAlphaArePastedOpaque)
{
    std::mt19937 rng(2);
    for (int sl : {Grey, Rgb})
        for (int sd = 0; sd < 3; ++sd)
        {
            SCOPED_TRACE(Name(sd, sl));
            // At (3, 5) in a 32 x 32 image, 29 x 27 pixels of this 40 x 30 source land, so both
            // calls must clip at the right and the bottom.
            ZImage src(40, 30, TypeOf(sl), BitsOf(sd), false);
            Fill(src, sd, sl, rng);
            ZImage blended(32, 32, GFL_RGBA, 8, false);
            Fill(blended, D8, Rgba, rng);
            // Copied after the fill and before either call, so that both start from the same
            // pixels.
            ZImage pasted(blended);
            src.PasteBlend(blended, 3, 5);
            src.Paste(pasted, 3, 5);
            // The canvas is RGBA, so this compares its alpha bytes as well: without a source
            // alpha, PasteBlend has to leave there what Paste does.
            EXPECT_EQ(Bytes(blended), Bytes(pasted));
        }
}

TEST(ZImageBlend, ChecksInOrderBeforeWriting)
{
    ZImage empty;
    ZImage src(4, 4, GFL_RGBA, 8, true);
    ZImage dst(4, 4, GFL_RGB, 8, true);
    ZImage bgr(4, 4, 0x0040, 8, true);
    ZImage src64(ForeignRecord(4, 4, GFL_RGBA, 64));
    ZImage dst64(ForeignRecord(4, 4, GFL_RGB, 64));
    // Some calls break several rules at once, and the message shows which check came first. The
    // first has an empty image, an empty dst and bad offsets, yet must report the image. With 64
    // bits on both sides the image's depth is reported before dst's.
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"empty image", [&] { empty.PasteBlend(empty, -1, -1); }, "Invalid Bitmap"},
        {"empty dst", [&] { bgr.PasteBlend(empty, -1, -1); }, "Invalid Parameter"},
        {"image type", [&] { bgr.PasteBlend(dst, -1, -1); }, "Invalid Parameter"},
        {"dst type", [&] { src.PasteBlend(bgr, -1, -1); }, "Invalid Parameter"},
        {"x = -1", [&] { src.PasteBlend(dst, -1, -1); }, "Invalid Parameter"},
        {"x = width", [&] { src.PasteBlend(dst, 4, 0); }, "Invalid Parameter"},
        {"y = -1", [&] { src.PasteBlend(dst, 0, -1); }, "Invalid Parameter"},
        {"y = INT_MAX", [&] { src.PasteBlend(dst, 0, INT_MAX); }, "Invalid Parameter"},
        {"image depth", [&] { src64.PasteBlend(dst64, 0, 0); }, "Invalid Bitmap"},
        {"dst depth", [&] { src.PasteBlend(dst64, 0, 0); }, "Invalid Parameter"},
    };
    const std::vector<uint8_t> before = Bytes(dst), before64 = Bytes(dst64);
    for (const auto& c : cases)
    {
        const ZException e = Caught(c.call);
        EXPECT_STREQ(e.what(), c.message) << c.what;
        // rfind with position 0 matches at the very start or not at all, so this is a "begins
        // with" test. The line number after the prefix is left open.
        EXPECT_EQ(std::string(e.where()).rfind("File: \"ZImage/ZImage_Copy.cpp\" Line: ", 0), 0u) << e.where();
    }
    // One comparison after the loop covers all the refused calls: had one of them written a
    // differing byte, it would show here.
    EXPECT_EQ(Bytes(dst), before);
    EXPECT_EQ(Bytes(dst64), before64);

    // Its temporaries cannot be had: dst stays.
    ZImage big(50, 50, GFL_RGBA, 8, true);
    ZImage canvas(60, 60, GFL_RGB, 8, true);
    Set(canvas, 1, 1, 0, 99);
    const std::vector<uint8_t> canvasBefore = Bytes(canvas);
    // Each round makes a different call fail, so the blend is stopped at four different points.
    // Every time it must report the failure with the canvas as it was.
    for (int call = 0; call < 4; ++call)
    {
        zimagetest::ScopedHooks hooks;
        hooks.state().failCall = call;
        EXPECT_STREQ(Caught([&] { big.PasteBlend(canvas, 0, 0); }).what(), "Not enough memory") << call;
        EXPECT_EQ(Bytes(canvas), canvasBefore);
    }
}

// Offsets from the whole int range: refused unless they lie inside dst, else
// the source is blended over the pixels that land inside and nothing else
// changes (checked under the sanitizers too).
TEST(ZImageBlend, RandomOffsetsAreRefusedOrBlendedExactly)
{
    std::mt19937 rng(21);
    // Eleven entries, matching rng() % 11 below. For a 7 x 5 dst the last valid offsets are 6 and
    // 4, the first refused 7 and 5. Near INT_MAX, adding the source's size in int would overflow.
    const int edges[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 4, 5, 6, 7, INT_MAX - 1, INT_MAX};
    ZImage src(6, 4, GFL_RGBA, 8, false);
    Fill(src, D8, Rgba, rng);
    int blended = 0;
    for (int n = 0; n < 5000; ++n)
    {
        auto draw = [&]() -> int {
            // A third of the draws each: a listed edge, a value from -2 to 7 around dst, and any
            // int. The last kind alone would almost never land inside dst.
            switch (rng() % 3)
            {
            case 0: return edges[rng() % 11];
            case 1: return int(rng() % 10) - 2;
            default: return int(rng());
            }
        };
        const int x = draw(), y = draw();
        ZImage dst(PaddedRecord(7, 5, D8, Rgb, 4, 0x42));
        Fill(dst, D8, Rgb, rng);
        const ZImage before(dst);
        // The test's own statement of which offsets are valid: the source's top left corner must
        // lie on a pixel of dst. Its far corner may hang over.
        if (x >= 0 && x < 7 && y >= 0 && y < 5)
        {
            src.PasteBlend(dst, x, y);
            ASSERT_TRUE(BlendMatchesModel(src, D8, dst, before, D8, Rgb, x, y)) << x << ", " << y;
            ++blended;
        }
        else
        {
            ASSERT_STREQ(Caught([&] { src.PasteBlend(dst, x, y); }).what(), "Invalid Parameter") << x << ", " << y;
            ASSERT_EQ(Bytes(dst), Bytes(before));
        }
    }
    // Makes sure the random draws did reach the blending branch. With the odds above, about a
    // tenth of the 5000 pairs lie inside dst.
    EXPECT_GT(blended, 100);
}

namespace
{
// (a + b) / 2 or max(0, a - b) / 2, ties to even.
double HalfTiesToEven(int64_t v)
{
    int64_t r = v >> 1;
    // v >> 1 drops the half; an odd v had one, and it is rounded up only when that makes the
    // result even. 5 gives 2 and stays, 7 gives 3 and becomes 4. Callers pass v of 0 or more.
    if ((v & 1) && (r & 1))
        ++r;
    return double(r);
}
}  // namespace

TEST(ZImageBlend, AddAndSubtractRoundHalvesToEven)
{
    ZImage a(PaddedRecord(2, 1, D8, Grey, 2, 0)), b(2, 1, GFL_GREY, 8, false);
    Set(a, 0, 0, 0, 3), Set(a, 1, 0, 0, 3), Set(b, 0, 0, 0, 2), Set(b, 1, 0, 0, 4);
    a.AddInPlace(b);
    EXPECT_EQ(Get(a, 0, 0, 0), 2);  // 2.5 to even
    EXPECT_EQ(Get(a, 1, 0, 0), 4);  // 3.5 to even

    // a holds the results of the addition by now, so both operands are set anew.
    Set(a, 0, 0, 0, 7), Set(a, 1, 0, 0, 2), Set(b, 0, 0, 0, 2), Set(b, 1, 0, 0, 7);
    a.SubtractInPlace(b);
    EXPECT_EQ(Get(a, 0, 0, 0), 2);  // 2.5 to even
    EXPECT_EQ(Get(a, 1, 0, 0), 0);  // clamped before halving

    // Float samples are neither halved nor clamped: 0.75 + 0.5 stays 1.25, and three subtractions
    // of 0.5 go below zero. These values are exact in binary, so equality is fair.
    ZImage f(1, 1, GFL_GREY, 32, false), g(1, 1, GFL_GREY, 32, false);
    Set(f, 0, 0, 0, 0.75), Set(g, 0, 0, 0, 0.5);
    f.AddInPlace(g);
    EXPECT_EQ(Get(f, 0, 0, 0), 1.25);
    f.SubtractInPlace(g), f.SubtractInPlace(g), f.SubtractInPlace(g);
    EXPECT_EQ(Get(f, 0, 0, 0), -0.25);  // no clamping

    // Every layout and integer depth, alpha alike, rows padded.
    std::mt19937 rng(8);
    for (int depth : {D8, D16})
        for (int layout : {Grey, Rgb, Rgba})
        {
            SCOPED_TRACE(Name(depth, layout));
            ZImage x(PaddedRecord(37, 3, depth, layout, 4, 0)), y(37, 3, TypeOf(layout), BitsOf(depth), false);
            // Grey is passed on purpose, whatever the layout: it fills channel 0, and the loop
            // below fills the others with RandomSample. The real layout would send an Rgba alpha
            // through RandomAlpha, while here alpha is plain data like the colours.
            Fill(x, depth, Grey, rng), Fill(y, depth, Grey, rng);  // every channel random
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 37; ++i)
                    for (int c = 1; c < ChannelsOf(layout); ++c)
                        Set(x, i, j, c, RandomSample(depth, rng)), Set(y, i, j, c, RandomSample(depth, rng));
            // Both operations overwrite their image, so they work on copies and x stays as the
            // operand for the model below.
            ZImage sum(x), difference(x);
            sum.AddInPlace(y);
            difference.SubtractInPlace(y);
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 37; ++i)
                    for (int c = 0; c < ChannelsOf(layout); ++c)
                    {
                        // The model works in int64_t, where p + q can't overflow and p - q may go
                        // negative before it is clamped. The halved sum always fits the depth
                        // again: 65535 + 65535 gives 65535.
                        const int64_t p = int64_t(Get(x, i, j, c)), q = int64_t(Get(y, i, j, c));
                        ASSERT_EQ(Get(sum, i, j, c), HalfTiesToEven(p + q));
                        ASSERT_EQ(Get(difference, i, j, c), HalfTiesToEven(std::max<int64_t>(0, p - q)));
                    }
        }
}

TEST(ZImageBlend, AddAndSubtractCheckInOrder)
{
    ZImage empty;
    ZImage grey(3, 2, GFL_GREY, 8, true);
    ZImage bgr(3, 2, 0x0040, 8, true), deep(ForeignRecord(3, 2, GFL_GREY, 64));
    ZImage wide(4, 2, GFL_GREY, 8, true), tall(3, 3, GFL_GREY, 8, true);
    ZImage rgb(3, 2, GFL_RGB, 8, true);
    ZImage rgb16(3, 2, GFL_RGB, 16, true);
    for (const bool add : {true, false})
    {
        // Sends one table of cases through both operations, which must refuse the same input with
        // the same message.
        auto run = [add](ZImage& a, const ZImage& b) { add ? a.AddInPlace(b) : a.SubtractInPlace(b); };
        // The first three calls pass an empty second image too, yet expect "Invalid Bitmap": the
        // image itself is checked before the other one. From "empty other" on, the image is valid
        // and the fault lies in the second or in how the two match.
        const struct
        {
            const char* what;
            std::function<void()> call;
            const char* message;
        } cases[] = {
            {"empty image", [&] { run(empty, empty); }, "Invalid Bitmap"},
            {"image type", [&] { run(bgr, empty); }, "Invalid Bitmap"},
            {"image depth", [&] { run(deep, empty); }, "Invalid Bitmap"},
            {"empty other", [&] { run(grey, empty); }, "Invalid Parameter"},
            {"widths", [&] { run(grey, wide); }, "Invalid Parameter"},
            {"heights", [&] { run(grey, tall); }, "Invalid Parameter"},
            {"depths", [&] { run(grey, rgb16); }, "Invalid Parameter"},
            {"types", [&] { run(grey, rgb); }, "Invalid Parameter"},
        };
        for (const auto& c : cases)
        {
            const ZException e = Caught(c.call);
            EXPECT_STREQ(e.what(), c.message) << c.what << (add ? " (add)" : " (subtract)");
            EXPECT_EQ(std::string(e.where()).rfind("File: \"ZImage/ZImage_Copy.cpp\" Line: ", 0), 0u) << e.where();
        }
    }
}
