// Resizing and colour changes of records.
#include "KitTestSupport.h"

using namespace kittest;

namespace
{
// Builds small pictures by hand and checks resizing and colour conversion against values worked
// out on paper. Samples go in through the raw rows and are read back with RawSample or Sample
// after the call. Each operation is run both into a new record, which the test then owns, and in
// place, where a null output pointer makes the source record itself change.
template <typename T> void Put(GflBitmap& b, int x, int y, int c, T v)
{
    // Rows are stepped by BytesPerLine, which may exceed the width in bytes. The index c counts
    // components in memory order, not by colour, and memcpy avoids any alignment demand on the
    // address.
    std::memcpy(b.Data + size_t(y) * b.BytesPerLine + size_t(x) * b.BytesPerPixel + c * sizeof(T), &v, sizeof(T));
}

TEST(ResizeBitmap, AveragesWhenShrinking)
{
    // 4 x 2 grey to 2 x 1: each output pixel is the mean of a 2 x 2 block.
    BitmapPtr src = NewPicture(GFL_GREY, 4, 2, 8);
    // The left block gives (0 + 10 + 20 + 30) / 4 = 15, the right one (100 + 200 + 255 + 255) / 4
    // = 202.5, so one output is exact and the other tests the rounding.
    const uint8_t values[8] = {0, 10, 100, 200, 20, 30, 255, 255};
    for (int i = 0; i < 8; ++i)
        src->Data[(i / 4) * src->BytesPerLine + i % 4] = values[i];
    GflBitmap* raw = nullptr;
    ASSERT_EQ(ResizeBitmap(src.get(), &raw, 2, 1, GFL_RESIZE_BILINEAR, 0), GFL_NO_ERROR);
    BitmapPtr dst(raw);
    EXPECT_EQ(RawSample(*dst, 0, 0, 0), 15u);
    EXPECT_EQ(RawSample(*dst, 1, 0, 0), 203u);  // 202.5 rounds up

    // A third of the way: 3 x 2 to 2 x 1 (both sides shrink), each output
    // covers 1.5 inputs of two equal rows.
    BitmapPtr row = NewPicture(GFL_GREY, 3, 2, 16);
    // Equal rows leave the vertical mean without effect, so the results show the horizontal
    // weights alone.
    for (int y = 0; y < 2; ++y)
    {
        Put<uint16_t>(*row, 0, y, 0, 0);
        Put<uint16_t>(*row, 1, y, 0, 3000);
        Put<uint16_t>(*row, 2, y, 0, 60000);
    }
    ASSERT_EQ(ResizeBitmap(row.get(), &raw, 2, 1, GFL_RESIZE_BILINEAR, 0), GFL_NO_ERROR);
    // The call above overwrote raw while dst still held the first result; reset releases that one
    // and takes the new record.
    dst.reset(raw);
    EXPECT_EQ(RawSample(*dst, 0, 0, 0), 1000u);   // (0 + 0.5 * 3000) / 1.5
    EXPECT_EQ(RawSample(*dst, 1, 0, 0), 41000u);  // (0.5 * 3000 + 60000) / 1.5
}

TEST(ResizeBitmap, InterpolatesWhenGrowingAndKeepsTheLayout)
{
    BitmapPtr src = NewPicture(GFL_RGBA, 2, 1, 32);
    for (int c = 0; c < 4; ++c)
    {
        // The second pixel holds 4, 5, 6 and 7, so component 1 runs from 0 to 5, which is where
        // the factor 5 in the expected values comes from.
        Put<float>(*src, 0, 0, c, 0.0f);
        Put<float>(*src, 1, 0, c, 4.0f + c);
    }
    src->Xdpi = 300;
    GflBitmap* raw = nullptr;
    ASSERT_EQ(ResizeBitmap(src.get(), &raw, 4, 3, GFL_RESIZE_BILINEAR, 0), GFL_NO_ERROR);
    BitmapPtr dst(raw);
    EXPECT_EQ(dst->Type, GFL_RGBA);
    EXPECT_EQ(dst->BitsPerComponent, 32);
    EXPECT_EQ(dst->Xdpi, 300);
    // Centres at -0.25, 0.25, 0.75, 1.25 source pixels, clamped at the edges.
    const float expected[4] = {0.0f, 0.25f, 0.75f, 1.0f};
    // The source has a single row, so all three output rows must be the same.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_FLOAT_EQ(float(Sample(*dst, x, y, 1)), expected[x] * 5.0f) << x << "," << y;

    // In place: the record stays, its contents change.
    GflBitmap* before = src.get();
    ASSERT_EQ(ResizeBitmap(src.get(), nullptr, 1, 1, GFL_RESIZE_QUICK, 0), GFL_NO_ERROR);
    EXPECT_EQ(src.get(), before);
    EXPECT_EQ(src->Width, 1);
    EXPECT_EQ(src->Height, 1);

    // Here raw still holds the address of the record dst owns, so finding it null afterwards
    // proves that a refused call clears the output.
    EXPECT_EQ(ResizeBitmap(src.get(), &raw, 0, 5, 1, 0), GFL_ERROR_BAD_PARAMETERS);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(ResizeBitmap(nullptr, &raw, 5, 5, 1, 0), GFL_ERROR_BAD_BITMAP);
}

TEST(ResizeBitmap, PalettePicturesTakeTheNearestIndex)
{
    BitmapPtr src = NewPicture(GFL_COLORS, 2, 2, 8);
    src->ColorMap->Red[7] = 99;
    // Blending the indices 7 and 200 at a quarter of the way would give about 55, an unrelated
    // palette entry. Indices must therefore be picked whole, even though bilinear is asked for.
    src->Data[0] = 7;
    src->Data[1] = 200;
    GflBitmap* raw = nullptr;
    ASSERT_EQ(ResizeBitmap(src.get(), &raw, 4, 4, GFL_RESIZE_BILINEAR, 0), GFL_NO_ERROR);
    BitmapPtr dst(raw);
    EXPECT_EQ(dst->Data[0], 7);
    EXPECT_EQ(dst->Data[1], 7);
    EXPECT_EQ(dst->Data[2], 200);
    EXPECT_EQ(dst->ColorMap->Red[7], 99);
}

TEST(ChangeColorDepth, GreyFromEveryDepth)
{
    struct Case
    {
        GflBitmapType type;
        int bits;
    };
    // Pixels of (200, 100, 50) on each scale: grey (1225*200 + 2404*100 +
    // 467*50 + 2048) >> 12 = 124 at 8 bits; the deeper ones agree within one step.
    for (const Case& c : {Case{GFL_RGB, 8}, Case{GFL_BGR, 8}, Case{GFL_RGBA, 16}, Case{GFL_ARGB, 32}})
    {
        BitmapPtr src = NewPicture(c.type, 3, 2, c.bits);
        // The layout tells at which component position red, green and blue lie, so one loop stores
        // the same colour in RGB, BGR, RGBA and ARGB order.
        const imagekit::PixelLayout l = imagekit::LayoutOfType(c.type, c.bits);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
            {
                // Kept as fractions of full scale and scaled per depth below: 200 becomes 200 at 8
                // bits, 51400 at 16 bits and about 0.784 as a float.
                const double rgb[3] = {200 / 255.0, 100 / 255.0, 50 / 255.0};
                const int roles[3] = {l.r, l.g, l.b};
                for (int k = 0; k < 3; ++k)
                {
                    if (c.bits == 8)
                        Put<uint8_t>(*src, x, y, roles[k], uint8_t(rgb[k] * 255 + 0.5));
                    else if (c.bits == 16)
                        Put<uint16_t>(*src, x, y, roles[k], uint16_t(rgb[k] * 65535 + 0.5));
                    else
                        Put<float>(*src, x, y, roles[k], float(rgb[k]));
                }
            }
        GflBitmap* raw = nullptr;
        ASSERT_EQ(ChangeColorDepth(src.get(), &raw, GFL_MODE_TO_256GREY, 0), GFL_NO_ERROR);
        BitmapPtr grey(raw);
        EXPECT_EQ(grey->Type, GFL_GREY);
        EXPECT_EQ(grey->BitsPerComponent, 8);
        EXPECT_EQ(grey->ComponentsPerPixel, 1);
        EXPECT_EQ(grey->BytesPerPixel, 1);
        // The weights are applied to exact inputs at 8 bits, so no deviation is allowed there;
        // deeper samples may round differently on the way down.
        EXPECT_NEAR(RawSample(*grey, 2, 1, 0), 124, c.bits == 8 ? 0 : 1) << c.type;
    }
}

TEST(ChangeColorDepth, ColourOrdersInPlaceAndRefusals)
{
    BitmapPtr src = NewPicture(GFL_GREY, 2, 1, 16);
    Put<uint16_t>(*src, 1, 0, 0, 1234);
    GflBitmap* before = src.get();
    // Grey widens to four components in place, so the pixel data must grow while the caller's
    // pointer stays valid. The depth remains 16 bits, alpha comes first at full scale, and the
    // grey value is repeated in the other three.
    ASSERT_EQ(ChangeColorDepth(src.get(), nullptr, GFL_MODE_TO_ARGB, 0), GFL_NO_ERROR);
    EXPECT_EQ(src.get(), before);
    EXPECT_EQ(src->Type, GFL_ARGB);
    EXPECT_EQ(src->BitsPerComponent, 16);
    EXPECT_EQ(RawSample(*src, 1, 0, 0), 65535u);
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(RawSample(*src, 1, 0, c), 1234u);

    GflBitmap* raw = nullptr;
    EXPECT_EQ(ChangeColorDepth(src.get(), &raw, 77, 0), GFL_ERROR_BAD_PARAMETERS);
    EXPECT_EQ(raw, nullptr);
    // An all-zero record has no size and no pixels; it is refused as a bad bitmap although the
    // mode is valid.
    GflBitmap empty = {};
    EXPECT_EQ(ChangeColorDepth(&empty, &raw, GFL_MODE_TO_RGB, 0), GFL_ERROR_BAD_BITMAP);
}
}  // namespace
