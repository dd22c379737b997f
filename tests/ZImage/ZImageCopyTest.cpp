// Region copies and pixel-format conversion: CopyRegion, ConvertTo, Paste,
// ExtractAlpha, SetAlpha.
#include "ZImage/ZImage.h"
#include "ZImage/ZImage_CopyPaths.h"

#include "ZImageCopyTestSupport.h"
#include "ZImageTestSupport.h"
#include "primitives/VariantHelpers.h"

#include <gtest/gtest.h>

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
// Samples of each depth with the values the rules treat apart: ends, ties of
// the float roundings, the one-off inputs of the 16-to-8 rule, saturation.
double SampleValue(int depth, std::mt19937& rng)
{
    // One draw in four comes from these lists, the rest from the whole range. The modulus used
    // with each list below, 6, 10 and 13, is its length, so a value added to a list needs its
    // modulus raised as well.
    static const double notable8[] = {0, 1, 127, 128, 254, 255};
    static const double notable16[] = {0, 1, 127, 128, 257, 32767, 32768, 65279, 65534, 65535};
    static const double notableF[] = {0.0, 1.0, 0.5, -0.2, 1.5, -0.0, 0.25, 1.0 / 255, 127.5 / 255, 0.5 / 65535,
                                      32767.5 / 65535, 0.99999994, 1.0000001};
    std::uniform_int_distribution<int> pick(0, 3);
    const bool notable = pick(rng) == 0;
    if (depth == D8)
        return notable ? notable8[rng() % 6] : double(rng() % 256);
    if (depth == D16)
        return notable ? notable16[rng() % 10] : double(rng() % 65536);
    // The cast to float gives the value the image will really hold: 1.0 / 255 has no exact float,
    // and the model must start from the rounded one.
    if (notable)
        return double(float(notableF[rng() % 13]));
    // The range runs a quarter past both ends, so about a third of these samples saturate when
    // converted to an integer depth.
    return double(std::uniform_real_distribution<float>(-0.25f, 1.25f)(rng));
}

// depth and layout must describe im itself, because Set takes the storage width from the image
// while the sample values follow depth. Only pixels are written, so row padding keeps its marker.
// The generator is passed by reference, so successive calls with one generator go on with new
// values.
void FillRandom(ZImage& im, int depth, int layout, std::mt19937& rng)
{
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            for (int c = 0; c < ChannelsOf(layout); ++c)
                Set(im, x, y, c, SampleValue(depth, rng));
}

// Expects dst to hold the model's conversion of src's w x h region at (x, y)
// at (dstX, dstY), and every other byte of dst, padding included, as before.
::testing::AssertionResult MatchesModel(const ZImage& src, int sd, int sl, int x, int y, int w, int h,
                                        const ZImage& dst, int dd, int dl, int dstX, int dstY,
                                        const std::vector<uint8_t>& before)
{
    // First pass: the bytes outside the region. It walks whole rows of BytesPerLine bytes, so
    // padding is compared too. before must be a snapshot of dst with the same row length, taken
    // before the copy whenever some byte lies outside the region.
    const GflBitmap* b = dst.getBitmap();
    const int bpp = b->BytesPerPixel;
    for (int row = 0; row < b->Height; ++row)
        for (uint32_t i = 0; i < b->BytesPerLine; ++i)
        {
            const int px = int(i) / bpp;
            // A byte belongs to the region by its pixel column px. For a copy of 37 x 6 to (6, 5),
            // columns 6 to 42 of rows 5 to 10 are inside. The last condition keeps padding bytes
            // out, whose px is at or past Width.
            const bool inside = row >= dstY && row < dstY + h && px >= dstX && px < dstX + w && int(i) < b->Width * bpp;
            const size_t at = size_t(row) * b->BytesPerLine + i;
            if (!inside && b->Data[at] != before[at])
                return ::testing::AssertionFailure() << "byte " << i << " of row " << row << " outside the region changed";
        }
    // Second pass: the pixels inside. The source is read here, after the copy, so src must be a
    // different image from dst and must not have been changed since. An empty region skips this
    // pass, and a negative w or h has to be clamped to 0 by the caller.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
            double s[4];
            for (int c = 0; c < ChannelsOf(sl); ++c)
                s[c] = Get(src, x + i, y + j, c);
            const std::array<double, 4> want = ConvertPixel(s, sd, sl, dd, dl);
            for (int c = 0; c < ChannelsOf(dl); ++c)
            {
                const double got = Get(dst, dstX + i, dstY + j, c);
                // The comparison is exact, with no tolerance, so a float result must agree with
                // the model to the last bit. NaN never equals itself and is therefore matched
                // separately; -0.0 and 0.0 count as equal.
                if (got != want[c] && !(std::isnan(got) && std::isnan(want[c])))
                    return ::testing::AssertionFailure()
                           << "pixel (" << i << ", " << j << ") channel " << c << ": got " << got << ", want "
                           << want[c] << " from source " << s[0] << ", " << s[1] << ", " << s[2] << ", " << s[3];
            }
        }
    return ::testing::AssertionSuccess();
}
}  // namespace

// All 81 pairs of layouts, in every processor variant: a sub-region between
// images with padded rows (wide enough for the vector loops and their tails),
// and whole unpadded images as the export's tile cuts and ConvertTo use them.
TEST(ZImageCopy, EveryLayoutPairMatchesTheConversionRules)
{
    // A failed ASSERT returns from this lambda only, so it ends the remaining pairs of the current
    // variant and not the whole test.
    ForEachVariant([](int) {
        for (int sd = 0; sd < 3; ++sd)
            for (int sl = 0; sl < 3; ++sl)
                for (int dd = 0; dd < 3; ++dd)
                    for (int dl = 0; dl < 3; ++dl)
                    {
                        SCOPED_TRACE(Name(sd, sl) + " into " + Name(dd, dl));
                        // The four indices read as a base-3 number give each pair its own seed
                        // from 0 to 80: 16-bit grey into float RGB is ((1 * 3 + 0) * 3 + 2) * 3 +
                        // 1 = 34. Each variant thus sees the same samples for a pair, and a
                        // failure can be repeated.
                        std::mt19937 rng(unsigned(((sd * 3 + sl) * 3 + dd) * 3 + dl));

                        // The two images differ in size, padding and marker, so mixing up their
                        // row lengths or copying padding along shows. The region leaves spare
                        // pixels on all four sides of both images: in dst, columns 0 to 5 and 43
                        // to 46, rows 0 to 4 and 11.
                        ZImage src(PaddedRecord(41, 9, sd, sl, 12, 0x5A));
                        FillRandom(src, sd, sl, rng);
                        ZImage dst(PaddedRecord(47, 12, dd, dl, 20, 0xA7));
                        const std::vector<uint8_t> before = Bytes(dst);
                        src.CopyRegion(3, 2, 37, 6, dst, 6, 5);
                        ASSERT_TRUE(MatchesModel(src, sd, sl, 3, 2, 37, 6, dst, dd, dl, 6, 5, before));

                        ZImage whole(33, 5, TypeOf(sl), BitsOf(sd), false);
                        FillRandom(whole, sd, sl, rng);
                        ZImage tile(33, 5, TypeOf(dl), BitsOf(dd), false);
                        whole.CopyRegion(0, 0, 33, 5, tile, 0, 0);
                        // The region is the whole unpadded image, so no byte lies outside it, and
                        // a snapshot taken after the copy can stand in for the earlier state. Only
                        // the pixel comparison matters here.
                        ASSERT_TRUE(MatchesModel(whole, sd, sl, 0, 0, 33, 5, tile, dd, dl, 0, 0, Bytes(tile)));
                    }
    });
}

// The expected numbers are written out by hand and not taken from ConvertPixel, so an error made
// alike in the model and in the conversion would still be noticed.
TEST(ZImageCopy, ListedValues)
{
    ZImage grey8(1, 1, GFL_GREY, 8, false);
    Set(grey8, 0, 0, 0, 100);
    ZImage rgba16(1, 1, GFL_RGBA, 16, true);
    // 8 to 16 bits multiplies by 257, which maps 255 to 65535: 100 * 257 = 25700. The grey value
    // is replicated into the three colours, and the alpha, which the source lacks, becomes full.
    grey8.CopyRegion(0, 0, 1, 1, rgba16, 0, 0);
    EXPECT_EQ((std::vector<double>{Get(rgba16, 0, 0, 0), Get(rgba16, 0, 0, 1), Get(rgba16, 0, 0, 2),
                                   Get(rgba16, 0, 0, 3)}),
              (std::vector<double>{25700, 25700, 25700, 65535}));

    // 128 is one of the inputs the 16-to-8 rule rounds off by one: 128 / 257 is just under a half,
    // yet the result is 1. With wrapping 32-bit arithmetic t is 0xFFFF8080, t - (t >> 8) is
    // 0xFEFF8100, and shifting by 8 and taking off 128 leaves 1 in the low byte. 257 gives 1
    // exactly.
    const double deep[4] = {65535, 32768, 128, 257};
    for (int c = 0; c < 4; ++c)
        Set(rgba16, 0, 0, c, deep[c]);
    ZImage rgba8(1, 1, GFL_RGBA, 8, true);
    rgba16.CopyRegion(0, 0, 1, 1, rgba8, 0, 0);
    EXPECT_EQ((std::vector<double>{Get(rgba8, 0, 0, 0), Get(rgba8, 0, 0, 1), Get(rgba8, 0, 0, 2), Get(rgba8, 0, 0, 3)}),
              (std::vector<double>{255, 128, 1, 1}));

    // Float saturates and rounds ties to even.
    const struct
    {
        float v;
        double as8, as16;
    } floats[] = {{1.5f, 255, 65535}, {-0.2f, 0, 0}, {0.5f, 128, 32768}};
    // 0.5 is a tie at both depths: 0.5 * 255 = 127.5 goes to 128 and 0.5 * 65535 = 32767.5 to
    // 32768, the even neighbours.
    for (const auto& f : floats)
    {
        ZImage gf(1, 1, GFL_GREY, 32, false), g8(1, 1, GFL_GREY, 8, true), g16(1, 1, GFL_GREY, 16, true);
        Set(gf, 0, 0, 0, f.v);
        gf.CopyRegion(0, 0, 1, 1, g8, 0, 0);
        gf.CopyRegion(0, 0, 1, 1, g16, 0, 0);
        EXPECT_EQ(Get(g8, 0, 0, 0), f.as8) << f.v;
        EXPECT_EQ(Get(g16, 0, 0, 0), f.as16) << f.v;
    }

    // Colour into grey: 8-bit weights; into 16 bits from the 16-bit samples.
    ZImage rgb8(1, 1, GFL_RGB, 8, false);
    // In 8 bits the weighted sum is 1225 * 10 + 2404 * 20 + 467 * 30 + 2048 = 76388, and shifted
    // right by 12 it gives 18. For a 16-bit target the samples are widened first to 2570, 5140 and
    // 7710, whose weighted sum is about 4665.05 with the half added, cut to 4665. Weighing first
    // would lose that precision.
    Set(rgb8, 0, 0, 0, 10);
    Set(rgb8, 0, 0, 1, 20);
    Set(rgb8, 0, 0, 2, 30);
    ZImage g8(1, 1, GFL_GREY, 8, true), g16(1, 1, GFL_GREY, 16, true);
    rgb8.CopyRegion(0, 0, 1, 1, g8, 0, 0);
    rgb8.CopyRegion(0, 0, 1, 1, g16, 0, 0);
    EXPECT_EQ(Get(g8, 0, 0, 0), 18);
    EXPECT_EQ(Get(g16, 0, 0, 0), 4665);  // not 18 * 257 = 4626
}

TEST(ZImageCopy, EmptyRegionsPassTheChecksAndChangeNothing)
{
    ZImage src(4, 4, GFL_RGB, 8, true);
    ZImage dst(4, 4, GFL_RGBA, 16, true);
    // A non-zero sample, so that clearing dst would show as well as copying into it.
    Set(dst, 0, 0, 0, 77);
    const std::vector<uint8_t> before = Bytes(dst);
    // A zero or negative size counts as an empty region, not as an error, provided the positions
    // are valid. INT_MIN is the extreme case, since INT_MIN - 1 does not fit an int.
    for (const auto& wh : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-3, 2}, std::pair{2, INT_MIN}})
    {
        src.CopyRegion(1, 1, wh.first, wh.second, dst, 2, 2);
        EXPECT_EQ(Bytes(dst), before) << wh.first << " x " << wh.second;
    }
}

// The checks in their order: each case breaks one check and every later one,
// so only the order gives the expected message; dst is never written.
TEST(ZImageCopy, CopyRegionChecksInOrderBeforeWriting)
{
    ZImage empty;
    ZImage src(8, 6, GFL_RGB, 8, true);
    ZImage src64(ForeignRecord(8, 6, GFL_RGB, 64));
    ZImage bgr(8, 6, 0x0040, 8, true);
    // dst is smaller than the 8 x 6 source, so a region can lie inside src and still run past dst.
    ZImage dst(5, 4, GFL_RGB, 8, true);
    ZImage dst64(ForeignRecord(5, 4, GFL_RGB, 64));
    ZImage dstBgr(5, 4, 0x0040, 8, true);
    ZImage dstBgr64(ForeignRecord(5, 4, 0x0040, 64));
    const std::vector<uint8_t> before = Bytes(dst);

    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // Faults of the source image report "Invalid Bitmap", while faults of dst, of the positions
    // and of the region report "Invalid Parameter". The edge cases miss by one: x = 4 with w = 5
    // ends at column 8 when the last is 7, and y = 3 with h = 4 ends at row 6 when the last is 5.
    const Case cases[] = {
        {"empty source", [&] { empty.CopyRegion(-1, 0, 1, 1, dstBgr, -1, -1); }, "Invalid Bitmap"},
        {"source depth", [&] { src64.CopyRegion(-1, 0, 1, 1, empty, -1, -1); }, "Invalid Bitmap"},
        {"source type", [&] { bgr.CopyRegion(-1, 0, 1, 1, empty, -1, -1); }, "Invalid Bitmap"},
        {"empty dst", [&] { src.CopyRegion(-1, 0, 1, 1, empty, -1, -1); }, "Invalid Parameter"},
        {"dst type", [&] { src.CopyRegion(-1, 0, 1, 1, dstBgr64, -1, -1); }, "Invalid Parameter"},
        {"dst depth", [&] { src.CopyRegion(-1, 0, 1, 1, dst64, -1, -1); }, "Invalid Parameter"},
        {"dstX = -1", [&] { src.CopyRegion(-1, -1, 1, 1, dst, -1, -1); }, "Invalid Parameter"},
        {"dstX = width", [&] { src.CopyRegion(0, 0, 1, 1, dst, 5, 0); }, "Invalid Parameter"},
        {"dstY = height", [&] { src.CopyRegion(0, 0, 1, 1, dst, 0, 4); }, "Invalid Parameter"},
        {"x = -1", [&] { src.CopyRegion(-1, -1, 1, 1, dst, 0, 0); }, "Invalid Parameter"},
        {"one column past the right edge", [&] { src.CopyRegion(4, 0, 5, 1, dst, 0, 0); }, "Invalid Parameter"},
        {"y = height", [&] { src.CopyRegion(0, 6, 1, 1, dst, 0, 0); }, "Invalid Parameter"},
        {"one row past the bottom", [&] { src.CopyRegion(0, 3, 1, 4, dst, 0, 0); }, "Invalid Parameter"},
        {"x + w - 1 past INT_MAX", [&] { src.CopyRegion(1, 0, INT_MAX, 1, dst, 0, 0); }, "Invalid Parameter"},
        {"y + h - 1 past INT_MAX", [&] { src.CopyRegion(0, 2, 1, INT_MAX, dst, 0, 0); }, "Invalid Parameter"},
        // The region fits the source but not dst from (dstX, dstY).
        {"wider than dst", [&] { src.CopyRegion(0, 0, 6, 1, dst, 0, 0); }, "Invalid Parameter"},
        {"past dst's right edge", [&] { src.CopyRegion(0, 0, 3, 1, dst, 3, 0); }, "Invalid Parameter"},
        {"past dst's bottom", [&] { src.CopyRegion(0, 0, 1, 2, dst, 0, 3); }, "Invalid Parameter"},
    };
    for (const Case& c : cases)
    {
        const ZException e = Caught(c.call);
        EXPECT_STREQ(e.what(), c.message) << c.what;
        // With start position 0, rfind can match only at the beginning, so this is a prefix test.
        // The line number after the prefix is left open and may change with the source.
        EXPECT_EQ(std::string(e.where()).rfind("File: \"ZImage/ZImage_Copy.cpp\" Line: ", 0), 0u)
            << c.what << ": " << e.where();
    }
    EXPECT_EQ(Bytes(dst), before);
    // This call must not throw. The region also ends exactly at src's far corner, 3 + 5 = 8 and 2
    // + 4 = 6, so both limits are met with nothing to spare. It writes to dst and so has to follow
    // the comparison above.
    src.CopyRegion(3, 2, 5, 4, dst, 0, 0);  // exactly the whole of dst
}

// A temporary that cannot be had stops the copy before dst is touched, even
// on a path that would fill dst's alpha first. The temporary of a one-pixel
// wide column of 2^26 rows needs 2^31 bytes (rows padded to 32 bytes), more
// than a primitive image may hold; the images themselves stay untouched.
TEST(ZImageCopy, ATemporaryThatCannotBeHadLeavesDstAsItWas)
{
    const int rows = 1 << 26;
    ZImage src(1, rows, GFL_GREY, 16, false);
    ZImage dst(1, rows, GFL_RGBA, 8, false);
    // Marking the first and the last pixel shows a write at either end without comparing all 2^26
    // rows. The alpha byte is 4, so filling it with 255 would be seen.
    const uint8_t mark[4] = {1, 2, 3, 4};
    std::memcpy(dst.getData(0, 0), mark, 4);
    std::memcpy(dst.getData(0, rows - 1), mark, 4);
    const ZException e = Caught([&] { src.CopyRegion(0, 0, 1, rows, dst, 0, 0); });
    EXPECT_STREQ(e.what(), "Not enough memory");
    EXPECT_EQ(std::string(e.where()).rfind("File: \"ZImage/ZImage_Copy.cpp\"", 0), 0u) << e.where();
    EXPECT_EQ(std::memcmp(dst.getData(0, 0), mark, 4), 0);
    EXPECT_EQ(std::memcmp(dst.getData(0, rows - 1), mark, 4), 0);
}

TEST(ZImageCopy, ConvertToReplacesDstAndMayConvertInPlace)
{
    std::mt19937 rng(5);
    ZImage rgba(9, 4, GFL_RGBA, 16, false);
    FillRandom(rgba, D16, Rgba, rng);
    // Keeps the source samples for the comparisons below, and has to be made before rgba is
    // converted in place.
    const ZImage original(rgba);

    // dst starts out different from the result in size, type, depth and tone-map flag, so each
    // check below fails if that property is left over from the old image.
    ZImage dst(2, 2, GFL_GREY, 32, true);
    dst.setToneMap(true);
    rgba.ConvertTo(dst, GFL_RGB, 8);
    ASSERT_EQ(dst.width(), 9);
    ASSERT_EQ(dst.type(), GFL_RGB);
    ASSERT_EQ(dst.bitsPerComponent(), 8);
    // 9 pixels of 3 bytes with no padding. The byte-for-byte comparison with reference relies on
    // both images having this row length.
    EXPECT_EQ(dst.bytesPerLine(), 27);
    EXPECT_FALSE(dst.IsToneMap());  // dst is a copy of a fresh image
    ZImage reference(9, 4, GFL_RGB, 8, false);
    original.CopyRegion(0, 0, 9, 4, reference, 0, 0);
    EXPECT_EQ(Bytes(dst), Bytes(reference));

    // In place, and back: the alpha comes back full.
    rgba.ConvertTo(rgba, GFL_RGB, 16);
    // Colour survives the round trip exactly because the depth stays at 16 bits. The alpha is lost
    // in the step to RGB, so the step back can only supply the full value, 65535.
    rgba.ConvertTo(rgba, GFL_RGBA, 16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
        {
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(Get(rgba, x, y, c), Get(original, x, y, c));
            ASSERT_EQ(Get(rgba, x, y, 3), 65535);
        }

    // Failures leave dst as it was.
    const std::vector<uint8_t> before = Bytes(dst);
    ZImage empty;
    ZImage bgr(2, 2, 0x0040, 8, true);
    EXPECT_STREQ(Caught([&] { empty.ConvertTo(dst, GFL_RGB, 8); }).what(), "Invalid Bitmap");
    EXPECT_STREQ(Caught([&] { bgr.ConvertTo(dst, GFL_RGB, 8); }).what(), "Invalid Bitmap");
    EXPECT_STREQ(Caught([&] { original.ConvertTo(dst, 0x0008, 8); }).what(), "Invalid Parameter");  // no such type
    EXPECT_STREQ(Caught([&] { original.ConvertTo(dst, 0x0040, 8); }).what(), "Invalid Parameter");  // BGR
    EXPECT_STREQ(Caught([&] { original.ConvertTo(dst, GFL_RGB, 24); }).what(), "Invalid Parameter");
    {
        zimagetest::ScopedHooks hooks;
        hooks.state().failCall = 1;  // the pixels of the new image
        EXPECT_STREQ(Caught([&] { original.ConvertTo(dst, GFL_GREY, 8); }).what(), "Not enough memory");
    }
    EXPECT_EQ(dst.width(), 9);
    EXPECT_EQ(Bytes(dst), before);
}

TEST(ZImageCopy, PasteClipsAtTheRightAndBottomEdges)
{
    std::mt19937 rng(9);
    ZImage src(100, 50, GFL_RGB, 8, false);
    FillRandom(src, D8, Rgb, rng);
    ZImage dst(64, 64, GFL_GREY, 16, false);
    FillRandom(dst, D16, Grey, rng);
    const std::vector<uint8_t> before = Bytes(dst);
    // At (10, 20) the room left in dst is 64 - 10 = 54 columns and 64 - 20 = 44 rows, so the top
    // left 54 x 44 of the 100 x 50 source is copied.
    src.Paste(dst, 10, 20);
    EXPECT_TRUE(MatchesModel(src, D8, Rgb, 0, 0, 54, 44, dst, D16, Grey, 10, 20, before));

    // The whole image when it fits; a corner pixel at the far corner.
    ZImage small(3, 2, GFL_RGB, 8, false);
    FillRandom(small, D8, Rgb, rng);
    // A new snapshot is needed, since the first paste has changed dst. The small image then ends
    // exactly at the edges: 61 + 3 = 64 and 62 + 2 = 64.
    const std::vector<uint8_t> again = Bytes(dst);
    small.Paste(dst, 61, 62);
    EXPECT_TRUE(MatchesModel(small, D8, Rgb, 0, 0, 3, 2, dst, D16, Grey, 61, 62, again));
    small.Paste(dst, 63, 63);

    ZImage empty;
    ZImage bgr(3, 3, 0x0040, 8, true);
    ZImage deep(ForeignRecord(3, 3, GFL_RGB, 64));
    // Unlike CopyRegion, Paste reports an unsupported source type as "Invalid Parameter", while an
    // empty source or one of unsupported depth is still an "Invalid Bitmap". The early cases also
    // pass a bad position, so they fix the order of the checks too.
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"empty image", [&] { empty.Paste(bgr, -1, -1); }, "Invalid Bitmap"},
        {"empty dst", [&] { bgr.Paste(empty, -1, -1); }, "Invalid Parameter"},
        {"image type", [&] { bgr.Paste(bgr, -1, -1); }, "Invalid Parameter"},
        {"dst type", [&] { small.Paste(bgr, -1, -1); }, "Invalid Parameter"},
        {"x = -1", [&] { small.Paste(dst, -1, -1); }, "Invalid Parameter"},
        {"x = width", [&] { small.Paste(dst, 64, 0); }, "Invalid Parameter"},
        {"y = -1", [&] { small.Paste(dst, 0, -1); }, "Invalid Parameter"},
        {"y = height", [&] { small.Paste(dst, 0, 64); }, "Invalid Parameter"},
        {"image depth", [&] { deep.Paste(dst, 0, 0); }, "Invalid Bitmap"},
    };
    const std::vector<uint8_t> last = Bytes(dst);
    for (const auto& c : cases)
        EXPECT_STREQ(Caught(c.call).what(), c.message) << c.what;
    EXPECT_EQ(Bytes(dst), last);
}

TEST(ZImageCopy, ExtractAlphaConvertsTheAlphaChannel)
{
    std::mt19937 rng(3);
    for (int sd = 0; sd < 3; ++sd)
    {
        ZImage rgba(PaddedRecord(21, 3, sd, Rgba, 8, 0x33));
        FillRandom(rgba, sd, Rgba, rng);
        for (int dd = 0; dd < 3; ++dd)
        {
            SCOPED_TRACE(Name(sd, Rgba) + " alpha into " + Name(dd, Grey));
            // Starts with another size and type, so the asserts below show that ExtractAlpha
            // replaces the whole image and does not write into the old one.
            ZImage alpha(1, 1, GFL_RGB, 8, true);
            rgba.ExtractAlpha(alpha, BitsOf(dd));
            ASSERT_EQ(alpha.type(), GFL_GREY);
            ASSERT_EQ(alpha.width(), 21);
            ASSERT_EQ(alpha.height(), 3);
            ASSERT_EQ(alpha.bitsPerComponent(), BitsOf(dd));
            // The model is called with false although the source has four channels: extracted
            // 16-bit alpha is scaled by the plain float 1 / 65535, not by the refined factor
            // ConvertPixel uses for RGBA sources.
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 21; ++x)
                    ASSERT_EQ(Get(alpha, x, y, 0), ConvertSample(Get(rgba, x, y, 3), sd, dd, false)) << x << ", " << y;
        }
    }

    // 8-bit alpha as float: each sample times the float 1 / 255.
    ZImage rgba8(1, 1, GFL_RGBA, 8, true);
    Set(rgba8, 0, 0, 3, 77);
    ZImage alpha;
    rgba8.ExtractAlpha(alpha, 32);
    EXPECT_EQ(Get(alpha, 0, 0, 0), double(77.0f * (1.0f / 255.0f)));

    // Refusals, the unsupported depth before anything is made.
    ZImage empty;
    ZImage rgb(2, 2, GFL_RGB, 8, true);
    ZImage rgba64(ForeignRecord(2, 2, GFL_RGBA, 64));
    EXPECT_STREQ(Caught([&] { empty.ExtractAlpha(alpha, 8); }).what(), "Invalid Bitmap");
    EXPECT_STREQ(Caught([&] { rgb.ExtractAlpha(alpha, 8); }).what(), "Invalid Bitmap");
    EXPECT_STREQ(Caught([&] { rgba64.ExtractAlpha(alpha, 8); }).what(), "Invalid Bitmap");
    for (int bits : {0, 12, 24, 64})
    {
        zimagetest::ScopedHooks hooks;
        EXPECT_STREQ(Caught([&] { rgba8.ExtractAlpha(alpha, bits); }).what(), "Invalid Parameter") << bits;
        EXPECT_EQ(hooks.state().calls, 0);
    }
    // The refused calls on other sources asked for 8 bits, so a depth of 32 shows that alpha still
    // holds the result of the earlier extraction.
    EXPECT_EQ(alpha.bitsPerComponent(), 32);  // unchanged
}

TEST(ZImageCopy, SetAlphaWritesOnlyTheAlphaChannel)
{
    std::mt19937 rng(4);
    for (int td = 0; td < 3; ++td)
        for (int gd = 0; gd < 3; ++gd)
        {
            SCOPED_TRACE(Name(gd, Grey) + " into the alpha of " + Name(td, Rgba));
            ZImage rgba(PaddedRecord(19, 3, td, Rgba, 4, 0x11));
            FillRandom(rgba, td, Rgba, rng);
            // The colour samples must come back equal, so they are compared with this copy and not
            // with the model.
            const ZImage before(rgba);
            ZImage grey(19, 3, GFL_GREY, BitsOf(gd), false);
            FillRandom(grey, gd, Grey, rng);
            rgba.SetAlpha(grey);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 19; ++x)
                {
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(Get(rgba, x, y, c), Get(before, x, y, c));
                    ASSERT_EQ(Get(rgba, x, y, 3), ConvertSample(Get(grey, x, y, 0), gd, td, false));
                }
        }

    ZImage rgba8(2, 2, GFL_RGBA, 8, true);
    ZImage grey16(2, 2, GFL_GREY, 16, true);
    Set(grey16, 1, 1, 0, 32768);
    rgba8.SetAlpha(grey16);
    EXPECT_EQ(Get(rgba8, 1, 1, 3), 128);  // the 16-to-8 rule

    // An unsupported type or depth on either side is an "Invalid Bitmap"; a size mismatch is an
    // "Invalid Parameter". wide and tall each differ in one dimension, so both are tested, and the
    // 64-bit pair shows that equal depths do not make an unsupported one acceptable.
    ZImage empty;
    ZImage rgb(2, 2, GFL_RGB, 8, true);
    ZImage wide(3, 2, GFL_GREY, 8, true), tall(2, 3, GFL_GREY, 8, true);
    ZImage rgba64(ForeignRecord(2, 2, GFL_RGBA, 64)), grey64(ForeignRecord(2, 2, GFL_GREY, 64));
    EXPECT_STREQ(Caught([&] { empty.SetAlpha(grey16); }).what(), "Invalid Bitmap");
    EXPECT_STREQ(Caught([&] { rgb.SetAlpha(grey16); }).what(), "Invalid Bitmap");
    EXPECT_STREQ(Caught([&] { rgba8.SetAlpha(rgb); }).what(), "Invalid Bitmap");
    EXPECT_STREQ(Caught([&] { rgba8.SetAlpha(empty); }).what(), "Invalid Bitmap");
    EXPECT_STREQ(Caught([&] { rgba8.SetAlpha(wide); }).what(), "Invalid Parameter");
    EXPECT_STREQ(Caught([&] { rgba8.SetAlpha(tall); }).what(), "Invalid Parameter");
    EXPECT_STREQ(Caught([&] { rgba64.SetAlpha(grey64); }).what(), "Invalid Bitmap");
    EXPECT_STREQ(Caught([&] { rgba8.SetAlpha(grey64); }).what(), "Invalid Bitmap");
}

// Geometry drawn from the whole int range: every call either throws "Invalid
// Parameter" exactly when the region does not lie inside both images, or
// copies it; nothing outside it changes (checked under the sanitizers too).
TEST(ZImageCopy, RandomGeometryIsRefusedOrCopiedExactly)
{
    std::mt19937 rng(11);
    const int edges[] = {INT_MIN, INT_MIN + 1, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, INT_MAX - 1, INT_MAX};
    bool tame = false;  // every other round keeps to small values, so that many calls fit
    // Tame rounds draw from -1 to 5, close to the image sizes. The others mix listed edge values,
    // small numbers from -2 to 8 and the whole int range.
    auto draw = [&]() -> int {
        if (tame)
            return int(rng() % 7) - 1;
        switch (rng() % 3)
        {
        case 0: return edges[rng() % 15];
        case 1: return int(rng() % 11) - 2;
        default: return int(rng());
        }
    };
    ZImage src(7, 5, GFL_RGB, 8, false);
    FillRandom(src, D8, Rgb, rng);
    int copied = 0, pasted = 0;
    for (int n = 0; n < 20000; ++n)
    {
        tame = n % 2 == 0;
        ZImage dst(PaddedRecord(6, 4, D8, Rgba, 4, 0xEE));
        const std::vector<uint8_t> before = Bytes(dst);
        // Separate declarators are evaluated from left to right, so the seed fixes which value
        // each variable gets. Calling draw() directly in an argument list would leave that order
        // open.
        const int x = draw(), y = draw(), w = draw(), h = draw(), dx = draw(), dy = draw();
        // The sums are made in 64 bits because x + w can pass INT_MAX: x = 1 with w = INT_MAX
        // gives 2147483648, which is refused, where an int would overflow. A negative w or h
        // passes this test, as an empty region does, but the positions must be inside even then.
        const bool fits = x >= 0 && x < 7 && int64_t(x) + w <= 7 && y >= 0 && y < 5 && int64_t(y) + h <= 5 &&
                          dx >= 0 && dx < 6 && int64_t(dx) + w <= 6 && dy >= 0 && dy < 4 && int64_t(dy) + h <= 4;
        if (fits)
        {
            src.CopyRegion(x, y, w, h, dst, dx, dy);
            // Negative sizes become 0 for the model, which then expects every byte of dst to be
            // unchanged.
            const int cw = std::max(w, 0), ch = std::max(h, 0);
            ASSERT_TRUE(MatchesModel(src, D8, Rgb, x, y, cw, ch, dst, D8, Rgba, dx, dy, before))
                << x << " " << y << " " << w << " " << h << " " << dx << " " << dy;
            // Only copies that move at least one pixel are counted, so empty regions cannot
            // satisfy the minimum at the end.
            copied += cw > 0 && ch > 0;
        }
        else
        {
            ASSERT_STREQ(Caught([&] { src.CopyRegion(x, y, w, h, dst, dx, dy); }).what(), "Invalid Parameter")
                << x << " " << y << " " << w << " " << h << " " << dx << " " << dy;
            ASSERT_EQ(Bytes(dst), before);
        }

        // Paste takes only a position, so it is tested in each round whatever the region was.
        // canvas is made just like dst was, which lets before serve for both. The source is larger
        // than the canvas both ways, so each accepted paste is clipped.
        if (dx >= 0 && dx < 6 && dy >= 0 && dy < 4)
        {
            ZImage canvas(PaddedRecord(6, 4, D8, Rgba, 4, 0xEE));
            src.Paste(canvas, dx, dy);
            ASSERT_TRUE(MatchesModel(src, D8, Rgb, 0, 0, std::min(7, 6 - dx), std::min(5, 4 - dy), canvas, D8, Rgba,
                                     dx, dy, before));
            ++pasted;
        }
        else
        {
            ASSERT_STREQ(Caught([&] { src.Paste(dst, dx, dy); }).what(), "Invalid Parameter");
        }
    }
    // Guards the test itself: if the draws changed so that nearly all calls were refused, the loop
    // would pass without having tested the copying.
    EXPECT_GT(copied, 100);
    EXPECT_GT(pasted, 100);
}

// No primitive status goes unseen: every copy and alpha path, run with a
// destination the primitives refuse (null), throws the container's message
// naming the path's file instead of returning as if it had copied.
TEST(ZImageCopy, EveryPathReportsAPrimitiveFailure)
{
    // 16 bytes is the size of a float RGBA pixel, the largest of these formats, so one 4 x 4
    // buffer with a row step of 64 bytes is big enough for each source format.
    std::vector<uint8_t> src(4 * 4 * 16, 7);
    auto expectThrow = [&](const zimage::CopyPath& path, const std::string& what) {
        zimage::CopyRun run{src.data(), 4 * 16, nullptr, 4 * 16, ImageSize{4, 4}};
        zimage::CopyTemps temps;
        // The temporaries are allocated before the path runs, so that the null destination is the
        // fault it meets, not a missing temporary.
        ASSERT_TRUE(temps.Allocate(path, run)) << what;
        const ZException e = Caught([&] { path.run(run); });
        EXPECT_STREQ(e.what(), "Invalid Parameter") << what;
        EXPECT_EQ(std::string(e.where()).rfind("File: \"ZImage/ZImage_CopyPaths.cpp\"", 0), 0u) << what;
    };
    for (int sd = 0; sd < 3; ++sd)
        for (int sl = 0; sl < 3; ++sl)
            for (int dd = 0; dd < 3; ++dd)
                for (int dl = 0; dl < 3; ++dl)
                    expectThrow(zimage::FindCopyPath(sd, sl, dd, dl),
                                "copy " + std::to_string(sd) + std::to_string(sl) + std::to_string(dd) +
                                    std::to_string(dl));
    // Alpha paths depend only on the two depths, which makes 9 of them beside the 81 copy paths.
    for (int sd = 0; sd < 3; ++sd)
        for (int dd = 0; dd < 3; ++dd)
            expectThrow(zimage::FindAlphaPath(sd, dd), "alpha " + std::to_string(sd) + std::to_string(dd));

    EXPECT_STREQ(Caught([] { ZCHECK(StatusMemoryError); }).what(), "Not enough memory");
    EXPECT_NO_THROW(ZCHECK(StatusNothingToDo));  // warnings pass
}
