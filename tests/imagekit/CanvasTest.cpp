// Canvas changes: placement by anchor, the fill of the uncovered part, crops,
// every depth, in place and into a new record.
#include "KitTestSupport.h"

using namespace kittest;

namespace
{
// Every sample non-zero and distinct per pixel, so fill and picture differ.
BitmapPtr Marked(GflBitmapType type, int width, int height, int bits)
{
    BitmapPtr b = NewPicture(type, width, height, bits, 4);
    const int n = b->ComponentsPerPixel;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < n; ++c)
            {
                uint8_t* p = b->Data + size_t(y) * b->BytesPerLine + size_t(x) * b->BytesPerPixel;
                // The value stays within 1 to 200, so it fits a byte, and times 300 it reaches at
                // most 60000, which fits 16 bits.
                const int v = 1 + (x + 3 * y + c) % 200;
                if (bits == 8)
                    p[c] = uint8_t(v);
                else if (bits == 16)
                {
                    const uint16_t s = uint16_t(v * 300);
                    std::memcpy(p + 2 * c, &s, 2);
                }
                else
                {
                    // Dividing by 256, a power of two, is exact in a float, and the largest sample
                    // is 200 / 256 = 0.78125.
                    const float s = v / 256.0f;
                    std::memcpy(p + 4 * c, &s, 4);
                }
            }
    return b;
}

// Rows [first, last] of the canvas hold picture rows from 0 on, the others the fill.
void ExpectRows(const GflBitmap& canvas, const GflBitmap& picture, int first, int last, int xOffset,
                const std::vector<uint32_t>& fill)
{
    for (int y = 0; y < canvas.Height; ++y)
        for (int x = 0; x < canvas.Width; ++x)
            for (int c = 0; c < canvas.ComponentsPerPixel; ++c)
            {
                // Canvas coordinates are turned into picture coordinates. Only sx is checked
                // against the picture's size; the caller must pass first and last so that they
                // span no more rows than the picture has, and fill must hold one value per
                // component.
                const int sx = x - xOffset, sy = y - first;
                const bool inside = y >= first && y <= last && sx >= 0 && sx < picture.Width;
                const uint32_t want = inside ? RawSample(picture, sx, sy, c) : fill[size_t(c)];
                // A failed ASSERT leaves only this helper, which stops a flood of messages, while
                // the calling test goes on.
                ASSERT_EQ(RawSample(canvas, x, y, c), want) << x << "," << y << " c" << c;
            }
}

TEST(Canvas, CentredPictureLeavesTransparentBandsRoundedDown)
{
    // Both heights start at row 24: 96 - 48 leaves 48 free rows, half of it 24, and 96 - 47 leaves
    // 49, whose half of 24.5 is rounded down.
    for (const int height : {48, 47})
    {
        // Marked gives the same samples for the same arguments, so picture serves as the untouched
        // reference for the copy that is changed in place.
        BitmapPtr picture = Marked(GFL_RGBA, 96, height, 8);
        BitmapPtr copy = Marked(GFL_RGBA, 96, height, 8);
        const GflColor fill = {0, 0, 0, 0};
        ASSERT_EQ(ResizeCanvas(copy.get(), nullptr, 96, 96, 4, &fill), GFL_NO_ERROR);
        EXPECT_EQ(copy->Width, 96);
        EXPECT_EQ(copy->Height, 96);
        // 48: rows 24-71 picture; 47: rows 24-70, 71-95 fill.
        ExpectRows(*copy, *picture, 24, 24 + height - 1, 0, {0, 0, 0, 0});
    }
}

TEST(Canvas, AnchorsPlaceThePictureInReadingOrder)
{
    BitmapPtr picture = Marked(GFL_RGB, 10, 6, 8);
    const GflColor fill = {10, 20, 30, 255};
    struct Case
    {
        // Anchors count from 0 at the top left to 8 at the bottom right, three to a row. Anchor 3
        // is thus the left of the middle row, at x 0 and y 5 / 2 = 2, and anchor 2 the top right,
        // at x 5 and y 0.
        uint32_t anchor;
        int x, y;
    };
    // Canvas 15 x 11: free 5 columns and 5 rows.
    for (const Case& c : {Case{0, 0, 0}, Case{8, 5, 5}, Case{4, 2, 2}, Case{2, 5, 0}, Case{3, 0, 2}})
    {
        GflBitmap* made = nullptr;
        ASSERT_EQ(ResizeCanvas(picture.get(), &made, 15, 11, c.anchor, &fill), GFL_NO_ERROR);
        BitmapPtr canvas(made);
        EXPECT_EQ(canvas->Type, GFL_RGB);
        ExpectRows(*canvas, *picture, c.y, c.y + 5, c.x, {10, 20, 30});
    }
    EXPECT_EQ(picture->Width, 10);  // the source stays as it was
}

TEST(Canvas, EveryDepthAndGreyTakeTheFillOnTheirScale)
{
    // The alpha of 128 differs from the full-scale colours, so its position and its scaling both
    // show. At 16 bits it becomes 128 * 257 = 32896, since 65535 / 255 = 257.
    const GflColor fill = {255, 255, 255, 128};
    struct Case
    {
        GflBitmapType type;
        int bits;
        std::vector<uint32_t> fill;
    };
    // RawSample is compared as a 32-bit integer, so float fills are expected as their bit
    // patterns, which demands exact equality.
    float one = 1.0f, half = 128 / 255.0f;
    uint32_t oneBits, halfBits;
    std::memcpy(&oneBits, &one, 4);
    std::memcpy(&halfBits, &half, 4);
    const Case cases[] = {
        {GFL_GREY, 8, {255}},
        {GFL_GREY, 16, {65535}},
        {GFL_RGBA, 16, {65535, 65535, 65535, 128 * 257}},
        {GFL_RGBA, 32, {oneBits, oneBits, oneBits, halfBits}},
        {GFL_BGRA, 8, {255, 255, 255, 128}},
    };
    for (const Case& c : cases)
    {
        BitmapPtr picture = Marked(c.type, 7, 9, c.bits);
        BitmapPtr canvas = Marked(c.type, 7, 9, c.bits);
        // Bottom right on 12 x 4: the picture's last 4 rows, a 5-column band at the left.
        ASSERT_EQ(ResizeCanvas(canvas.get(), nullptr, 12, 4, 8, &fill), GFL_NO_ERROR);
        ASSERT_EQ(canvas->BitsPerComponent, c.bits);
        // Width grows from 7 to 12 while height shrinks from 9 to 4, so one call both fills and
        // crops. The vertical offset is 4 - 9 = -5, hence canvas row 0 shows picture row 5.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 12; ++x)
                for (int k = 0; k < canvas->ComponentsPerPixel; ++k)
                    ASSERT_EQ(RawSample(*canvas, x, y, k), x < 5 ? c.fill[size_t(k)] : RawSample(*picture, x - 5, y + 5, k))
                        << c.type << "/" << c.bits << " " << x << "," << y;
    }
}

TEST(Canvas, CentredCropAndBadArguments)
{
    BitmapPtr picture = Marked(GFL_GREY, 9, 9, 8);
    GflBitmap* made = nullptr;
    // 9 -> 4: offset (4 - 9) / 2 rounded down = -3.
    ASSERT_EQ(ResizeCanvas(picture.get(), &made, 4, 4, 4, nullptr), GFL_NO_ERROR);
    BitmapPtr crop(made);
    // An offset of -3 makes canvas column 0 show picture column 3. Plain integer division would
    // cut -2.5 to -2 and select a different window, so this pins the rounding for negative offsets
    // too.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(RawSample(*crop, x, y, 0), RawSample(*picture, x + 3, y + 3, 0));

    for (const auto& size : {std::pair<int, int>{0, 5}, {5, 0}, {-1, 5}})
    {
        // Any non-null address will do here: it is never followed, and only serves to show that
        // the refused call sets the output to null.
        made = reinterpret_cast<GflBitmap*>(&made);
        EXPECT_EQ(ResizeCanvas(picture.get(), &made, size.first, size.second, 4, nullptr), GFL_ERROR_BAD_PARAMETERS);
        EXPECT_EQ(made, nullptr);
    }
    // Anchor 9 is one past the last valid value. The call is in place, so the width check at the
    // end also shows that a refusal leaves the picture as it was.
    EXPECT_EQ(ResizeCanvas(picture.get(), nullptr, 5, 5, 9, nullptr), GFL_ERROR_BAD_PARAMETERS);
    EXPECT_EQ(ResizeCanvas(nullptr, nullptr, 5, 5, 4, nullptr), GFL_ERROR_BAD_BITMAP);
    EXPECT_EQ(picture->Width, 9);
}

TEST(Canvas, InPlaceKeepsMetadataAndPalette)
{
    BitmapPtr picture = NewPicture(GFL_COLORS, 3, 2, 8);
    picture->ColorMap->Red[7] = 200;
    picture->ColorMap->Green[7] = 10;
    picture->ColorMap->Blue[7] = 10;
    std::memset(picture->Data, 1, size_t(picture->BytesPerLine) * 2);
    // The block comes zeroed from the kit's allocator, so every field but Kind starts empty.
    picture->MetaData = static_cast<GflMetaData*>(KitCalloc(1, sizeof(GflMetaData)));
    picture->MetaData->Kind = GFL_METADATA_ICC;
    // Comparing the pointer, not the contents, shows that an in-place change keeps the same
    // metadata block attached to the record.
    GflMetaData* kept = picture->MetaData;
    const GflColor red = {255, 0, 0, 255};
    ASSERT_EQ(ResizeCanvas(picture.get(), nullptr, 5, 2, 0, &red), GFL_NO_ERROR);
    EXPECT_EQ(picture->MetaData, kept);
    EXPECT_EQ(picture->ColorMap->Red[7], 200);
    // Anchor 0 puts the three old pixels of index 1 in columns 0 to 2 and leaves columns 3 and 4
    // to the fill.
    const uint8_t row[5] = {picture->Data[0], picture->Data[1], picture->Data[2], picture->Data[3], picture->Data[4]};
    EXPECT_EQ(row[2], 1);
    EXPECT_EQ(row[3], 7);  // nearest entry to red
    EXPECT_EQ(row[4], 7);

    // One bit a pixel, highest bit first: nine set pixels take all of byte 0 and the top bit of
    // byte 1.
    BitmapPtr bits = NewPicture(GFL_BINARY, 9, 1, 1);
    bits->Data[0] = 0xFF;
    bits->Data[1] = 0x80;
    const GflColor white = {255, 255, 255, 255};
    // Anchor 2 moves the picture right by 12 - 9 = 3 pixels, so it no longer starts on a byte
    // boundary. White fills the gap with set bits, giving twelve in a row.
    ASSERT_EQ(ResizeCanvas(bits.get(), nullptr, 12, 1, 2, &white), GFL_NO_ERROR);
    EXPECT_EQ(bits->Data[0], 0xFF);
    EXPECT_EQ(bits->Data[1] & 0xF0, 0xF0);
    const GflColor black = {0, 0, 0, 255};
    ASSERT_EQ(ResizeCanvas(bits.get(), nullptr, 14, 1, 0, &black), GFL_NO_ERROR);
    // The mask keeps pixels 8 to 13, the last ones of a 14-pixel row: four set from before, then
    // two cleared by the black fill. The two spare bits are left out of the comparison.
    EXPECT_EQ(bits->Data[1] & 0xFC, 0xF0);
}
}  // namespace
