// Thumbnails fit the asked box, keep the proportions and have no border;
// JPEG pictures are decoded at a reduced scale; an embedded EXIF thumbnail
// serves only when allowed, of the picture's proportions and large enough.
#include "FilePatches.h"
#include "KitTestSupport.h"
#include "imagekit/JpegFormat.h"
#include "imagekit/PixelResize.h"
#include "imagekit/RowReducer.h"

#include <limits>

using namespace kittest;

namespace
{
// Red rises along x, green along y, blue is 100.
BitmapPtr Gradient(int width, int height)
{
    BitmapPtr b = NewPicture(GFL_RGB, width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = b->Data + size_t(y) * b->BytesPerLine + size_t(x) * 3;
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = uint8_t(y * 255 / (height - 1));
            p[2] = 100;
        }
    return b;
}

BitmapPtr Thumbnail(const std::string& path, int width, int height, uint32_t flags = 0,
                    GflFileInformation* info = nullptr)
{
    const GflLoadParams p = LoadParams(flags);
    GflBitmap* b = nullptr;
    GflFileInformation local;
    const GflError e = LoadThumbnail(path.c_str(), width, height, &b, &p, info ? info : &local);
    EXPECT_EQ(e, GFL_NO_ERROR) << path << ": " << ErrorCodeName(e);
    return BitmapPtr(b);
}

TEST(Thumbnail, LargeJpegIsDecodedAtAnEighthAndFitsWithoutBorder)
{
    // 6000 x 3000 decodes at 1/8 (750 x 375), then averages down to 96 x 48.
    EXPECT_EQ(imagekit::ChooseJpegScale(6000, 3000, 96, 48), 1);
    const std::string path = (TempFolder() / "wide.jpg").string();
    ASSERT_EQ(Save(path, *Gradient(6000, 3000), "jpeg", 90), GFL_NO_ERROR);

    GflFileInformation info;
    BitmapPtr t = Thumbnail(path, 96, 96, 0, &info);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width, 96);
    EXPECT_EQ(t->Height, 48);
    EXPECT_EQ(t->Type, GFL_RGB);
    EXPECT_EQ(info.Width, 6000);
    EXPECT_EQ(info.Height, 3000);
    // Every pixel is picture, corners and edges included: the gradient at the
    // centre of the area each thumbnail pixel covers.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x)
        {
            ASSERT_NEAR(RawSample(*t, x, y, 0), (x + 0.5) * 255 / 96, 3.0) << x << "," << y;
            ASSERT_NEAR(RawSample(*t, x, y, 1), (y + 0.5) * 255 / 48, 3.0) << x << "," << y;
            ASSERT_NEAR(RawSample(*t, x, y, 2), 100, 3.0) << x << "," << y;
        }
}

TEST(Thumbnail, ScaleCoversTheWantedSize)
{
    struct Case
    {
        int width, height, wantWidth, wantHeight, num;
    };
    const Case cases[] = {{6000, 3000, 96, 48, 1},   {6000, 3000, 750, 375, 1},  {6000, 3000, 751, 375, 2},
                          {8000, 4000, 3000, 1500, 3}, {100, 50, 100, 50, 8},    {17, 9, 4, 2, 2},
                          {4001, 3, 1, 1, 8},          {7, 800, 1, 96, 8}};
    for (const Case& c : cases)
    {
        const int num = imagekit::ChooseJpegScale(c.width, c.height, c.wantWidth, c.wantHeight);
        EXPECT_EQ(num, c.num) << c.width << "x" << c.height << " -> " << c.wantWidth << "x" << c.wantHeight;
        EXPECT_GE((c.width * num + 7) / 8, c.wantWidth);
        EXPECT_GE((c.height * num + 7) / 8, c.wantHeight);
    }
}

TEST(Thumbnail, FitsTheBoxKeepingProportions)
{
    struct Case
    {
        int width, height, boxWidth, boxHeight, fitWidth, fitHeight;
    };
    const Case cases[] = {
        {600, 300, 96, 96, 96, 48},  {300, 600, 96, 96, 48, 96}, {50, 30, 96, 96, 50, 30},  // never enlarged
        {500, 500, 96, 48, 48, 48},  {97, 97, 96, 96, 96, 96},   {100, 33, 96, 96, 96, 32},
        {1000, 3, 96, 96, 96, 1},
    };
    const auto folder = TempFolder();
    for (const char* format : {"jpeg", "png", "tiff"})
        for (const Case& c : cases)
        {
            const std::string path = (folder / ("p." + std::string(format))).string();
            ASSERT_EQ(Save(path, *Gradient(c.width, c.height), format), GFL_NO_ERROR);
            BitmapPtr t = Thumbnail(path, c.boxWidth, c.boxHeight);
            ASSERT_TRUE(t);
            EXPECT_EQ(t->Width, c.fitWidth) << format << " " << c.width << "x" << c.height;
            EXPECT_EQ(t->Height, c.fitHeight) << format << " " << c.width << "x" << c.height;
            // No border: the last row and column are picture, not fill.
            EXPECT_GT(RawSample(*t, t->Width - 1, t->Height - 1, 0), 150u) << format;
            EXPECT_NEAR(RawSample(*t, t->Width - 1, t->Height - 1, 2), 100, 4) << format;
        }
    GflBitmap* b = nullptr;
    EXPECT_EQ(LoadThumbnail((folder / "p.png").string().c_str(), 0, 96, &b, nullptr, nullptr),
              GFL_ERROR_BAD_PARAMETERS);
    EXPECT_EQ(b, nullptr);
}

// What the picture probe asks: RGBA at 8 bits whatever the file holds, the
// file's own depth in the information.
TEST(Thumbnail, ProbeFlagsGiveEightBitRgba)
{
    GflLoadParams p = LoadParams(0x6430);
    p.ColorModel = GFL_RGBA;
    GflBitmap* raw = nullptr;
    GflFileInformation info;
    ASSERT_EQ(LoadThumbnail(DataFile("rgb16lzw.tif").c_str(), 96, 96, &raw, &p, &info), GFL_NO_ERROR);
    BitmapPtr t(raw);
    EXPECT_EQ(t->Type, GFL_RGBA);
    EXPECT_EQ(t->BitsPerComponent, 8);
    EXPECT_EQ(RawSample(*t, 2, 1, 3), 255u);
    EXPECT_EQ(info.BitsPerComponent, 16);
    EXPECT_EQ(info.ComponentsPerPixel, 3);

    // A progressive JPEG (all scans buffered) reduces the same way.
    ASSERT_EQ(LoadThumbnail(DataFile("progressive.jpg").c_str(), 16, 16, &raw, &p, &info), GFL_NO_ERROR);
    t.reset(raw);
    EXPECT_EQ(t->Width, 16);
    EXPECT_EQ(t->Height, 8);
    EXPECT_NEAR(RawSample(*t, 15, 7, 0), 4 * (15.5 * 4), 6);
    EXPECT_NEAR(RawSample(*t, 15, 7, 1), 8 * (7.5 * 4), 6);
}

// A JPEG whose APP1 segment carries an EXIF block pointing at a thumbnail.
std::vector<uint8_t> WithExifThumbnail(const std::vector<uint8_t>& main, const std::vector<uint8_t>& thumb)
{
    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) {
        block.push_back(uint8_t(v));
        block.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(0);   // first directory: no entries
    put32(14);  // second directory right after it
    put16(2);
    put16(0x0201);
    put16(4);
    put32(1);
    put32(14 + 2 + 24 + 4);
    put16(0x0202);
    put16(4);
    put32(1);
    put32(uint32_t(thumb.size()));
    put32(0);
    block.insert(block.end(), thumb.begin(), thumb.end());

    const size_t length = block.size() + 2;
    std::vector<uint8_t> out;
    out.reserve(main.size() + length + 2);
    for (uint8_t v : {main[0], main[1], uint8_t(0xFF), uint8_t(0xE1), uint8_t(length >> 8), uint8_t(length)})
        out.push_back(v);
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), main.begin() + 2, main.end());
    return out;
}

std::vector<uint8_t> FlatJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    BitmapPtr picture = NewPicture(GFL_RGB, width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = picture->Data + size_t(y) * picture->BytesPerLine + size_t(x) * 3;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    const std::string path = (TempFolder() / "flat.jpg").string();
    EXPECT_EQ(Save(path, *picture, "jpeg", 90), GFL_NO_ERROR);
    return ReadFile(path);
}

TEST(Thumbnail, EmbeddedThumbnailServesOnlyWhenItFits)
{
    const std::vector<uint8_t> red = FlatJpeg(400, 200, 250, 0, 0);
    struct Case
    {
        int thumbWidth, thumbHeight, box;
        uint32_t flags;
        bool embeddedUsed;
    };
    const Case cases[] = {
        {160, 80, 96, GFL_LOAD_EMBEDDED_THUMBNAIL, true},
        {160, 80, 96, 0, false},                             // not allowed
        {160, 120, 96, GFL_LOAD_EMBEDDED_THUMBNAIL, false},  // 4:3 for a 2:1 picture
        {80, 40, 96, GFL_LOAD_EMBEDDED_THUMBNAIL, false},    // smaller than 96 x 48
        {80, 40, 64, GFL_LOAD_EMBEDDED_THUMBNAIL, true},     // covers 64 x 32
        {161, 80, 96, GFL_LOAD_EMBEDDED_THUMBNAIL, true},    // within a pixel of the proportions
    };
    const auto folder = TempFolder();
    for (const Case& c : cases)
    {
        const std::string path = (folder / "exif.jpg").string();
        WriteFile(path, WithExifThumbnail(red, FlatJpeg(c.thumbWidth, c.thumbHeight, 0, 0, 250)));
        GflFileInformation info;
        BitmapPtr t = Thumbnail(path, c.box, c.box, c.flags, &info);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Width, c.box);
        EXPECT_EQ(t->Height, c.box / 2);
        EXPECT_EQ(info.Width, 400);
        const bool blue = RawSample(*t, 0, 0, 2) > 200 && RawSample(*t, 0, 0, 0) < 50;
        EXPECT_EQ(blue, c.embeddedUsed) << c.thumbWidth << "x" << c.thumbHeight << " box " << c.box;
    }
    // A broken EXIF block or thumbnail falls back to the picture itself.
    std::vector<uint8_t> broken = WithExifThumbnail(red, FlatJpeg(160, 80, 0, 0, 250));
    broken[4 + 30 + 3] = 0x7F;  // thumbnail offset far outside the block
    const std::string path = (folder / "broken.jpg").string();
    WriteFile(path, broken);
    BitmapPtr t = Thumbnail(path, 96, 96, GFL_LOAD_EMBEDDED_THUMBNAIL);
    ASSERT_TRUE(t);
    EXPECT_GT(RawSample(*t, 0, 0, 0), 200u);
    // So does a thumbnail whose coded data stops halfway.
    std::vector<uint8_t> cut = FlatJpeg(160, 80, 0, 0, 250);
    cut.resize(cut.size() / 2);
    WriteFile(path, WithExifThumbnail(red, cut));
    t = Thumbnail(path, 96, 96, GFL_LOAD_EMBEDDED_THUMBNAIL);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width, 96);
    EXPECT_GT(RawSample(*t, 0, 0, 0), 200u);

    size_t offset = 0, length = 0;
    const std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(imagekit::FindExifThumbnail(exif.data(), exif.size(), &offset, &length));
}

// A side that keeps its size while the other shrinks still averages: a 1 x 1
// thumbnail of a long strip is the strip's mean, not one sample of it; and a
// reduction of one side only averages along that side and keeps the other.
TEST(Thumbnail, OneSideShrinkingAverages)
{
    const auto folder = TempFolder();
    for (const auto& [format, width, height] :
         {std::tuple{"jpeg", 4001, 3}, std::tuple{"png", 4001, 1}, std::tuple{"png", 3, 4001}})
    {
        SCOPED_TRACE(std::string(format) + " " + std::to_string(width) + "x" + std::to_string(height));
        BitmapPtr strip = NewPicture(GFL_RGB, width, height, 8);
        FillPattern(*strip, true);
        // Noise along the long side, a ramp of 60 a step across the short
        // one: missing either average moves the mean far past 1.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    uint8_t& v = strip->Data[size_t(y) * strip->BytesPerLine + size_t(x) * 3 + c];
                    v = uint8_t(v / 4 + 60 * (width < height ? x : y));
                }
        const std::string path = (folder / (std::string("strip.") + format)).string();
        ASSERT_EQ(Save(path, *strip, format, 95, -1), GFL_NO_ERROR);
        BitmapPtr decoded = Load(path);
        ASSERT_TRUE(decoded);
        BitmapPtr thumb = Thumbnail(path, 1, 1);
        ASSERT_TRUE(thumb);
        ASSERT_EQ(thumb->Width, 1);
        ASSERT_EQ(thumb->Height, 1);
        for (int c = 0; c < 3; ++c)
        {
            double sum = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    sum += RawSample(*decoded, x, y, c);
            EXPECT_NEAR(RawSample(*thumb, 0, 0, c), sum / (double(width) * height), 1.0) << "channel " << c;
        }
    }

    // A 6 x 1 and a 1 x 4 strip into a box half their length: pairs of pixels
    // averaged, the side of 1 kept.
    for (const auto& [width, height] : {std::pair{6, 1}, std::pair{1, 4}})
    {
        BitmapPtr picture = NewPicture(GFL_GREY, width, height, 8);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture->Data[size_t(y) * picture->BytesPerLine + size_t(x)] = uint8_t(30 * x + 50 * y + 7 * (x % 2));
        const std::string path = (folder / "pairs.png").string();
        ASSERT_EQ(Save(path, *picture, "png"), GFL_NO_ERROR);
        BitmapPtr thumb = Thumbnail(path, (width + 1) / 2, (height + 1) / 2, GFL_LOAD_ORIGINAL_DEPTH);
        ASSERT_TRUE(thumb);
        ASSERT_EQ(thumb->Width, std::max(1, width / 2));
        ASSERT_EQ(thumb->Height, std::max(1, height / 2));
        for (int y = 0; y < thumb->Height; ++y)
            for (int x = 0; x < thumb->Width; ++x)
            {
                const int fx = width / thumb->Width, fy = height / thumb->Height;
                double sum = 0;
                for (int j = 0; j < fy; ++j)
                    for (int i = 0; i < fx; ++i)
                        sum += RawSample(*picture, x * fx + i, y * fy + j, 0);
                EXPECT_NEAR(RawSample(*thumb, x, y, 0), sum / (fx * fy), 0.5) << width << "x" << height << " " << x
                                                                               << "," << y;
            }
    }
}
}  // namespace

namespace
{
// Samples of a test picture, channels x bits: a flat upper third (where only
// keeping each row's sums within the range of the samples they are made of
// gives the samples back), below it a ramp across with texture and a ramp
// down, the depth's extremes in places; float pictures also hold values past
// 0..1, negative ones, an infinity and a NaN.
std::vector<uint8_t> TestPicture(int width, int height, int channels, int bits)
{
    const size_t samples = size_t(width) * size_t(height) * size_t(channels);
    std::vector<uint8_t> out(samples * size_t(bits / 8));
    for (size_t i = 0; i < samples; ++i)
    {
        const size_t pixel = i / size_t(channels), c = i % size_t(channels);
        const size_t x = pixel % size_t(width), y = pixel / size_t(width);
        const bool flat = y < size_t(height) / 3;
        const double v = flat ? 0.3 + 0.1 * c : (x * 7 + y * 3 + c * 50 + (x * y) % 13 * 9) % 256 / 255.0;
        const bool extreme = !flat && (x + 2 * y + c) % 61 == 0;
        if (bits == 8)
            out[i] = extreme ? uint8_t((x + y) % 2 * 255) : uint8_t(v * 255 + 0.5);
        else if (bits == 16)
        {
            const uint16_t w = extreme ? uint16_t((x + y) % 2 * 65535) : uint16_t(v * 65535 * 0.999 + 3 * (x % 7));
            std::memcpy(out.data() + 2 * i, &w, 2);
        }
        else
        {
            float f = float(v * 1.7 - 0.3);
            if (extreme)
                f = (x + y) % 2 ? 1e30f : -1e-30f;
            if (i == samples / 2)
                f = std::numeric_limits<float>::quiet_NaN();
            if (i == samples * 2 / 3)
                f = std::numeric_limits<float>::infinity();
            std::memcpy(out.data() + 4 * i, &f, 4);
        }
    }
    return out;
}
}  // namespace

// A reduction fed row by row gives, for every size, ratio, depth and layout,
// the bytes the whole-picture resampler gives the same picture (a side that
// keeps its size doubled first, each pixel or row twice, as the reduction
// counts it), float pictures included: it adds and rounds as the resampler
// does. Rows come through one reused buffer, as a load hands them over.
TEST(Thumbnail, RowByRowReductionGivesTheWholePictureBytes)
{
    const struct
    {
        int width, height, cols, rows;
    } cases[] = {
        {1200, 800, 96, 64},     // a ratio of 12.5
        {640, 480, 160, 120},    // whole ratios
        {600, 400, 200, 100},    // whole ratios of 3 and 4
        {600, 400, 200, 150},    // a whole ratio across, 2.67 down
        {1000, 700, 333, 233},   // ratios just above 3
        {130, 4099, 129, 4098},  // ratios just above 1: every source row in two destination rows
        {300, 200, 300, 100},    // the width stays
        {300, 200, 150, 200},    // the height stays
        {1, 500, 1, 7},          // one column
        {500, 1, 7, 1},          // one row
        {97, 1000, 3, 31},
        {7000, 30, 96, 1},       // a wide strip into one row
        {5, 20000, 1, 96},       // a tall one, a band per destination row
        {64, 64, 1, 1},
        {2, 70000, 1, 1},        // columns of 70000 16-bit samples pass 32 bits
    };
    for (const auto& c : cases)
        for (const int bits : {8, 16, 32})
            for (const int channels : {1, 3, 4})
            {
                SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                             std::to_string(c.cols) + "x" + std::to_string(c.rows) + ", " + std::to_string(bits) +
                             " bits, " + std::to_string(channels) + " channels");
                const std::vector<uint8_t> picture = TestPicture(c.width, c.height, channels, bits);
                const size_t pixel = size_t(channels) * size_t(bits / 8), line = size_t(c.width) * pixel;

                const bool wide = c.cols == c.width, tall = c.rows == c.height;
                const int width = c.width * (wide ? 2 : 1), height = c.height * (tall ? 2 : 1);
                std::vector<uint8_t> doubled(size_t(width) * pixel * size_t(height));
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        std::memcpy(doubled.data() + (size_t(y) * width + size_t(x)) * pixel,
                                    picture.data() + size_t(tall ? y / 2 : y) * line + size_t(wide ? x / 2 : x) * pixel,
                                    pixel);
                const size_t dstLine = size_t(c.cols) * pixel;
                std::vector<uint8_t> whole(dstLine * size_t(c.rows));
                ASSERT_EQ(imagekit::ResizePixels(doubled.data(), width, height, int(size_t(width) * pixel),
                                                 whole.data(), c.cols, c.rows, int(dstLine), channels, bits, false),
                          GFL_NO_ERROR);

                std::vector<uint8_t> streamed(whole.size(), 0xCD);
                imagekit::RowReducer reducer(c.width, c.height, streamed.data(), c.cols, c.rows, int(dstLine), channels,
                                             bits);
                ASSERT_EQ(reducer.start(), GFL_NO_ERROR);
                std::vector<uint8_t> row(line);
                for (int y = 0; y < c.height; ++y)
                {
                    std::memcpy(row.data(), picture.data() + size_t(y) * line, line);
                    ASSERT_EQ(reducer.putRow(row.data()), GFL_NO_ERROR) << "row " << y;
                    std::fill(row.begin(), row.end(), uint8_t(0xA5));
                }
                for (size_t i = 0; i < whole.size(); ++i)
                    ASSERT_EQ(streamed[i], whole[i]) << "pixel " << i / pixel % size_t(c.cols) << ","
                                                     << i / dstLine << " byte " << i % pixel;
            }
}

// A thumbnail's reduction holds one row of sums as wide as the picture,
// below kMaxThumbnailWorkBytes, told at its first row: a 96 x 96 RGBA
// thumbnail of a 2:1 panorama 82000 pixels wide fits (its band of source rows
// did not), a row of 2^24 RGBA pixels does not (2^28 bytes of sums), nor does
// a row as large as a record. A reduction beyond the resampler's reach (a
// side shrinking more than 2^24 times) is a size refused, not a parameter
// error.
TEST(Thumbnail, ReductionKeepsWithinItsBound)
{
    const struct
    {
        int width, height, cols, rows, channels;
        GflError start, firstRow;
    } cases[] = {
        {82000, 41000, 96, 48, 4, GFL_NO_ERROR, GFL_NO_ERROR},
        {16777216, 2, 96, 1, 4, GFL_NO_ERROR, GFL_ERROR_NO_MEMORY},
        {37, 2147483647, 1, 96, 1, GFL_NO_ERROR, GFL_ERROR_NO_MEMORY},
        {536870912, 2, 96, 1, 4, GFL_ERROR_NO_MEMORY, GFL_ERROR_NO_MEMORY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint8_t> dst(size_t(c.cols) * c.rows * c.channels);
        imagekit::RowReducer reducer(c.width, c.height, dst.data(), c.cols, c.rows, c.cols * c.channels, c.channels,
                                     8);
        ASSERT_EQ(reducer.start(), c.start);
        if (c.start != GFL_NO_ERROR)
            continue;
        // Left unset: a refused row is never read.
        const std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(c.width) * c.channels]);
        if (c.firstRow == GFL_NO_ERROR)
            std::fill(row.get(), row.get() + size_t(c.width) * c.channels, uint8_t(7));
        EXPECT_EQ(reducer.putRow(row.get()), c.firstRow);
    }

    // 2^24 + 100 rows into one: the same row fed again and again.
    const uint8_t sample = 9;
    uint8_t mean = 0;
    EXPECT_EQ(imagekit::ReducePixels(&sample, 1, 16777316, 0, &mean, 1, 1, 1, 1, 8), GFL_ERROR_NO_MEMORY);
}

// Valid TIFFs with very wide rows (grey, Deflate, two rows, made by libtiff)
// load whole; their probe thumbnail (RGBA, 96 x 1) works while the row of
// sums fits the bound, and is refused with GFL_ERROR_NO_MEMORY beyond it.
TEST(Thumbnail, WideTiffThumbnailFollowsTheBound)
{
    const auto folder = TempFolder();
    const std::string path = (folder / "wide.tif").string();
    for (const auto& [width, code] : {std::pair{7000000, GFL_NO_ERROR}, std::pair{16777216, GFL_ERROR_NO_MEMORY}})
    {
        SCOPED_TRACE(width);
        ASSERT_FALSE(filepatches::LibtiffPicture(path, width, 2, COMPRESSION_ADOBE_DEFLATE,
                                                 [](int x, int y) { return 40 + 20 * y + (x / 1000) % 2; })
                         .empty());
        BitmapPtr whole = Load(path);
        ASSERT_TRUE(whole);
        ASSERT_EQ(whole->Width, width);
        whole.reset();
        GflLoadParams probe = LoadParams(0x6430);
        probe.ColorModel = GFL_RGBA;
        GflBitmap* b = nullptr;
        ASSERT_EQ(LoadThumbnail(path.c_str(), 96, 96, &b, &probe, nullptr), code);
        BitmapPtr thumb(b);
        if (code != GFL_NO_ERROR)
            continue;
        ASSERT_EQ(thumb->Width, 96);
        ASSERT_EQ(thumb->Height, 1);
        // Rows of 40.5 and 60.5 on average: 50.5 everywhere.
        for (int x = 0; x < 96; ++x)
            EXPECT_NEAR(RawSample(*thumb, x, 0, 0), 50.5, 1.0) << x;
    }
}
