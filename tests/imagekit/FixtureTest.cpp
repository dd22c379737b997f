// Files made by other writers (see data/make-fixtures.sh) load as the
// container expects: palette, grey+alpha, 1-bit and CMYK pictures expanded,
// 16-bit and float samples kept on request, strips, tiles and planes alike.
#include "KitTestSupport.h"

#include <cmath>
#include <functional>

#include <tiffio.h>

using namespace kittest;

namespace
{
struct Expected
{
    const char* file;
    uint32_t flags;
    GflBitmapType type;
    int bits;
    int width;
    int height;
    // Expected sample on its own scale (0..255, 0..65535 or float); -1 skips.
    std::function<double(int x, int y, int c)> value;
    double tolerance;
};

double Cmyk(int ink, int black)
{
    return std::floor(((255.0 - ink) * (255.0 - black) + 127.0) / 255.0);
}

class Fixtures : public ::testing::TestWithParam<Expected>
{
};

TEST_P(Fixtures, LoadsAsExpected)
{
    const Expected& e = GetParam();
    GflFileInformation info;
    BitmapPtr b = Load(DataFile(e.file), e.flags, &info);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Type, e.type);
    EXPECT_EQ(b->BitsPerComponent, e.bits);
    ASSERT_EQ(b->Width, e.width);
    ASSERT_EQ(b->Height, e.height);
    EXPECT_EQ(b->BytesPerLine % 4, 0u);
    EXPECT_EQ(info.Width, e.width);
    EXPECT_EQ(info.Height, e.height);
    double worst = 0;
    for (int y = 0; y < b->Height; ++y)
        for (int x = 0; x < b->Width; ++x)
            for (int c = 0; c < b->ComponentsPerPixel; ++c)
            {
                const double want = e.value(x, y, c);
                if (want < 0)
                    continue;
                double got = Sample(*b, x, y, c);
                if (e.bits == 8)
                    got *= 255;
                else if (e.bits == 16)
                    got *= 65535;
                worst = std::max(worst, std::fabs(got - want));
                ASSERT_NEAR(got, want, e.tolerance) << e.file << " at " << x << "," << y << " sample " << c;
            }
}

const double kExact = 1e-9;

INSTANTIATE_TEST_SUITE_P(
    Kit, Fixtures,
    ::testing::Values(
        // 4-bit palette with a transparent entry: RGBA.
        Expected{"palette4.png", 0, GFL_RGBA, 8, 7, 5,
                 [](int x, int y, int c) {
                     const int i = (x + 2 * y) % 6;
                     const int v[4] = {i * 40, 255 - i * 40, (i * 97) % 256, i == 5 ? 0 : 255};
                     return double(v[c]);
                 },
                 kExact},
        // Grey with alpha: RGBA with equal colour samples.
        Expected{"greyalpha.png", 0, GFL_RGBA, 8, 5, 3,
                 [](int x, int y, int c) { return double(c == 3 ? 255 - 20 * x - 7 * y : 50 * x + y); }, kExact},
        // 16-bit grey from PNG (big-endian in the file) and TIFF (big-endian, PackBits).
        Expected{"grey16.png", GFL_LOAD_ORIGINAL_DEPTH, GFL_GREY, 16, 9, 4,
                 [](int x, int y, int) { return double(7001 * x + 13 * y + 3); }, kExact},
        Expected{"grey16be.tif", GFL_LOAD_ORIGINAL_DEPTH, GFL_GREY, 16, 9, 4,
                 [](int x, int y, int) { return double(7001 * x + 13 * y + 3); }, kExact},
        // Without keeping the depth: 8 bits, rounded to nearest.
        Expected{"grey16be.tif", 0, GFL_GREY, 8, 9, 4,
                 [](int x, int y, int) { return std::floor((7001.0 * x + 13 * y + 3) * 255 / 65535 + 0.5); },
                 kExact},
        Expected{"rgb16lzw.tif", GFL_LOAD_ORIGINAL_DEPTH, GFL_RGB, 16, 6, 4,
                 [](int x, int y, int c) { return double((9000 * x + 3000 * y + 1111 * c) % 65536); }, kExact},
        // Float RGB kept as stored, values beyond 0..1 included.
        Expected{"floatrgb.tif", GFL_LOAD_ORIGINAL_DEPTH, GFL_RGB, 32, 5, 3,
                 [](int x, int y, int c) { return double(float((x - 1) * 0.37 + y * 0.5 + c * 0.125)); }, kExact},
        // Float to 8 bits clamps to 0..1 first.
        Expected{"floatrgb.tif", 0, GFL_RGB, 8, 5, 3,
                 [](int x, int y, int c) {
                     const double v = std::clamp((x - 1) * 0.37 + y * 0.5 + c * 0.125, 0.0, 1.0);
                     return std::floor(v * 255 + 0.5);
                 },
                 1.0},
        // Tiles of 16 x 16 over a 40 x 20 float picture (partial tiles on both edges).
        Expected{"floatgreytiled.tif", GFL_LOAD_ORIGINAL_DEPTH, GFL_GREY, 32, 40, 20,
                 [](int x, int y, int) { return double(float(x * 0.025 - y * 0.01)); }, kExact},
        // Separate planes, strips of 4 rows, Deflate; the fourth sample is alpha.
        Expected{"rgba8separate.tif", 0, GFL_RGBA, 8, 10, 6,
                 [](int x, int y, int c) { return double((11 * x + 29 * y + 60 * c) % 256); }, kExact},
        Expected{"cmyk8.tif", 0, GFL_RGB, 8, 5, 2,
                 [](int x, int y, int c) {
                     return Cmyk((40 * x + 70 * c + 9 * y) % 256, (40 * x + 70 * 3 + 9 * y) % 256);
                 },
                 kExact},
        // 1 bit, white is zero.
        Expected{"bilevel.tif", 0, GFL_GREY, 8, 11, 3,
                 [](int x, int y, int) { return (x + y) % 3 == 0 ? 0.0 : 255.0; }, kExact},
        // YCbCr with JPEG coding inside TIFF.
        Expected{"ycbcrjpeg.tif", 0, GFL_RGB, 8, 16, 16,
                 [](int x, int y, int c) { return double(8 * x + 4 * y + 30 * c); }, 12.0},
        // CMYK JPEG from ImageMagick (Adobe-marked, inverted samples).
        Expected{"cmyk.jpg", 0, GFL_RGB, 8, 16, 8,
                 [](int x, int, int c) {
                     const int left[3] = {200, 30, 0};
                     const int right[3] = {0, 0, 255};
                     if (x == 7 || x == 8)
                         return -1.0;  // ringing at the block edge
                     return x < 8 ? Cmyk(left[c], 20) : Cmyk(right[c], 0);
                 },
                 4.0}));

const char* FormatOf(const std::string& file)
{
    const std::string suffix = file.substr(file.rfind('.') + 1);
    return suffix == "tif" ? "tiff" : suffix == "jpg" ? "jpeg" : "png";
}

TEST(Fixtures, FileInformationDescribesTheStoredPicture)
{
    struct Case
    {
        const char* file;
        int components;
        int bits;
        int colorModel;
        int compression;
    };
    const Case cases[] = {
        {"palette4.png", 4, 8, GFL_CM_RGB, GFL_ZIP},        {"greyalpha.png", 2, 8, GFL_CM_GREY, GFL_ZIP},
        {"grey16be.tif", 1, 16, GFL_CM_GREY, GFL_RLE},      {"rgb16lzw.tif", 3, 16, GFL_CM_RGB, GFL_LZW},
        {"floatrgb.tif", 3, 32, GFL_CM_RGB, GFL_ZIP},       {"cmyk8.tif", 4, 8, GFL_CM_CMYK, GFL_RLE},
        {"cmyk.jpg", 4, 8, GFL_CM_CMYK, GFL_JPEG_COMPRESSION}, {"lab.tif", 3, 8, GFL_CM_LAB, GFL_RLE},
    };
    for (const Case& c : cases)
    {
        GflFileInformation info;
        BitmapPtr b = Load(DataFile(c.file), 0, &info);
        ASSERT_TRUE(b) << c.file;
        EXPECT_EQ(info.ComponentsPerPixel, c.components) << c.file;
        EXPECT_EQ(info.BitsPerComponent, c.bits) << c.file;
        EXPECT_EQ(info.ColorModel, c.colorModel) << c.file;
        EXPECT_EQ(info.Compression, c.compression) << c.file;
        EXPECT_STREQ(info.FormatName, FormatOf(c.file))
            << c.file;
        FreeFileInformation(&info);
    }
}

// A Lab picture goes through libtiff's RGBA reader: L* 50 gives a middle tone.
TEST(Fixtures, LabTiffLoadsAsRgb)
{
    BitmapPtr b = Load(DataFile("lab.tif"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Type, GFL_RGB);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_GT(Sample(*b, 3, 2, c), 0.3);
        EXPECT_LT(Sample(*b, 3, 2, c), 0.7);
    }
}

// A forced colour model is honoured: the probe's RGBA with alpha 255, and the
// byte orders of the other colour types.
TEST(Fixtures, ForcedColourModel)
{
    struct Case
    {
        GflBitmapType type;
        int red;
        int alpha;  // -1: none
    };
    const Case cases[] = {{GFL_RGBA, 0, 3}, {GFL_BGR, 2, -1}, {GFL_BGRA, 2, 3}, {GFL_ABGR, 3, 0}, {GFL_ARGB, 1, 0}};
    for (const Case& c : cases)
    {
        GflLoadParams p = LoadParams(GFL_LOAD_FORCE_COLOR_MODEL | GFL_LOAD_ORIGINAL_DEPTH);
        p.ColorModel = c.type;
        GflBitmap* raw = nullptr;
        ASSERT_EQ(LoadBitmap(DataFile("rgb16lzw.tif").c_str(), &raw, &p, nullptr), GFL_NO_ERROR);
        BitmapPtr b(raw);
        EXPECT_EQ(b->Type, c.type);
        EXPECT_EQ(b->BitsPerComponent, 16);
        EXPECT_EQ(RawSample(*b, 1, 2, c.red), uint32_t((9000 * 1 + 3000 * 2) % 65536)) << c.type;
        if (c.alpha >= 0)
        {
            EXPECT_EQ(RawSample(*b, 1, 2, c.alpha), 65535u) << c.type;
        }
    }
    // Colour to grey uses the luminance weights; a bad forced type is refused.
    GflLoadParams p = LoadParams(GFL_LOAD_FORCE_COLOR_MODEL);
    p.ColorModel = GFL_GREY;
    GflBitmap* raw = nullptr;
    ASSERT_EQ(LoadBitmap(DataFile("cmyk8.tif").c_str(), &raw, &p, nullptr), GFL_NO_ERROR);
    BitmapPtr grey(raw);
    EXPECT_EQ(grey->Type, GFL_GREY);
    // Pixel (0, 0) is C 0, M 70, Y 140, K 210: RGB (45, 33, 20), grey 35.
    EXPECT_EQ(RawSample(*grey, 0, 0, 0), 35u);
    p.ColorModel = GFL_COLORS;
    EXPECT_EQ(LoadBitmap(DataFile("cmyk8.tif").c_str(), &raw, &p, nullptr), GFL_ERROR_BAD_PARAMETERS);
    EXPECT_EQ(raw, nullptr);
}

// Grey samples narrower than 8 bits with an alpha sample: both are stretched
// to the full 8-bit range, and associated alpha is undone on that scale.
TEST(Fixtures, NarrowGreyWithAlphaStretchesBothSamples)
{
    const auto folder = TempFolder();
    for (const uint16_t extra : {uint16_t(EXTRASAMPLE_UNASSALPHA), uint16_t(EXTRASAMPLE_ASSOCALPHA)})
        for (const int bits : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << bits << " bits, extra sample " << extra);
            // Two pixels (grey, alpha): white and opaque, black and opaque.
            const int top = (1 << bits) - 1;
            const int samples[4] = {top, top, 0, top};
            uint8_t row[2] = {0, 0};  // 16 bits at most
            for (int i = 0; i < 4; ++i)
                row[(i * bits) / 8] |= uint8_t(samples[i] << (8 - bits - (i * bits) % 8));
            const std::string path = (folder / ("grey" + std::to_string(bits) + ".tif")).string();
            TIFF* tif = TIFFOpen(path.c_str(), "w");
            ASSERT_NE(tif, nullptr);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(2));
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(1));
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(2));
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
            ASSERT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
            TIFFClose(tif);

            BitmapPtr b = Load(path);
            ASSERT_TRUE(b);
            ASSERT_EQ(b->Type, GFL_RGBA);
            const uint32_t expected[2][4] = {{255, 255, 255, 255}, {0, 0, 0, 255}};
            for (int x = 0; x < 2; ++x)
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(RawSample(*b, x, 0, c), expected[x][c]) << "pixel " << x << " sample " << c;
        }
}
}  // namespace

// Samples past alpha are read past, never shown: RGB and grey pictures with
// one or two extra samples after alpha, in strips and tiles, contiguous and in
// planes, load as their colour and alpha samples. At 2 and 4 bits a pixel of
// three samples begins inside a byte.
TEST(Fixtures, SamplesPastAlphaAreSkipped)
{
    const auto folder = TempFolder();
    const struct
    {
        uint16_t photometric;
        int bits, spp;
    } pictures[] = {{PHOTOMETRIC_RGB, 8, 5},       {PHOTOMETRIC_RGB, 16, 6},       {PHOTOMETRIC_MINISBLACK, 8, 4},
                    {PHOTOMETRIC_MINISBLACK, 4, 3}, {PHOTOMETRIC_MINISBLACK, 2, 3}, {PHOTOMETRIC_MINISBLACK, 1, 3}};
    const int width = 19, height = 5, tile = 16;
    for (const auto& p : pictures)
        for (const bool planar : {false, true})
            for (const bool tiled : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "photometric " << p.photometric << ", " << p.bits << " bits, "
                                                << p.spp << " samples" << (planar ? ", planes" : "")
                                                << (tiled ? ", tiles" : ""));
                const uint32_t top = (1u << p.bits) - 1;
                auto value = [&](int x, int y, int s) { return uint32_t(x * 7 + y * 13 + s * 29 + 3) % (top + 1); };
                // `count` samples from pixel x0 of row y packed as libtiff
                // stores them: from the first sample, or only sample s.
                auto pack = [&](int x0, int y, int count, int s, int across) {
                    const int per = s < 0 ? p.spp : 1;
                    std::vector<uint8_t> out((size_t(across) * per * p.bits + 7) / 8);
                    for (int i = 0; i < count * per; ++i)
                    {
                        const uint32_t v = value(x0 + i / per, y, s < 0 ? i % per : s);
                        if (p.bits == 16)
                        {
                            const uint16_t w = uint16_t(v);
                            std::memcpy(&out[size_t(i) * 2], &w, 2);
                        }
                        else
                        {
                            const size_t bit = size_t(i) * p.bits;
                            out[bit / 8] |= uint8_t(v << (8 - p.bits - bit % 8));
                        }
                    }
                    return out;
                };
                const std::string path = (folder / "extra.tif").string();
                TIFF* tif = TIFFOpen(path.c_str(), "w");
                ASSERT_NE(tif, nullptr);
                TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
                TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
                TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(p.bits));
                TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(p.spp));
                TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
                TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
                const int colour = p.photometric == PHOTOMETRIC_RGB ? 3 : 1;
                std::vector<uint16_t> extras(size_t(p.spp - colour), uint16_t(EXTRASAMPLE_UNSPECIFIED));
                extras[0] = EXTRASAMPLE_UNASSALPHA;
                TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(extras.size()), extras.data());
                const int planes = planar ? p.spp : 1;
                if (tiled)
                {
                    TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(tile));
                    TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(tile));
                    for (int s = 0; s < planes; ++s)
                        for (int x0 = 0; x0 < width; x0 += tile)
                        {
                            std::vector<uint8_t> block(size_t(TIFFTileSize(tif)));
                            const size_t line = block.size() / tile;
                            for (int y = 0; y < height; ++y)
                            {
                                const auto row = pack(x0, y, std::min(tile, width - x0), planar ? s : -1, tile);
                                std::copy(row.begin(), row.end(), block.begin() + ptrdiff_t(y * line));
                            }
                            ASSERT_GE(TIFFWriteTile(tif, block.data(), uint32_t(x0), 0, 0, uint16_t(s)), 0);
                        }
                }
                else
                {
                    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(2));
                    for (int s = 0; s < planes; ++s)
                        for (int y = 0; y < height; ++y)
                        {
                            auto row = pack(0, y, width, planar ? s : -1, width);
                            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(s)), 1);
                        }
                }
                TIFFClose(tif);

                BitmapPtr b = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
                ASSERT_TRUE(b);
                ASSERT_EQ(b->Type, GFL_RGBA);
                const uint32_t full = p.bits == 16 ? 65535 : 255;
                const auto shown = [&](uint32_t v) { return p.bits == 16 ? v : v * 255 / top; };
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        for (int c = 0; c < 4; ++c)
                        {
                            const int s = c == 3 ? colour : std::min(c, colour - 1);
                            ASSERT_EQ(RawSample(*b, x, y, c), shown(value(x, y, s)))
                                << "pixel " << x << "," << y << " sample " << c << " of " << full;
                        }
            }
}
