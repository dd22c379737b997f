// TIFF kinds the reader hands to libtiff's RGBA conversion (YCbCr without
// JPEG coding, CIE L*a*b*, signed samples, in strips or tiles, interleaved or
// in separate planes) give libtiff's own whole-picture pixels, loaded whole
// and as thumbnails, the rows as stored; a picture in one strip makes its
// thumbnail (each band of rows once decoded the strip again).
#include "KitTestSupport.h"
#include "LibtiffPixels.h"
#include "imagekit/PixelResize.h"

#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kittest;

namespace
{
struct Layout
{
    const char* name;
    int width, height;
    uint16_t photometric = PHOTOMETRIC_YCBCR;
    uint16_t samples = 3, bits = 8;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t hs = 1, vs = 1;  // YCbCr subsampling
    uint16_t compression = COMPRESSION_NONE;
    uint32_t rowsPerStrip = 0;  // 0: the whole picture in one strip
    uint32_t tileWidth = 0, tileLength = 0;
    uint16_t alpha = 0;  // the extra sample's kind when there is one
    uint16_t orientation = ORIENTATION_TOPLEFT;
};

// Writes the layout's strips or tiles, every byte from a hash (any byte is a
// valid sample of these kinds); false when libtiff refuses.
bool WriteLayout(const std::string& path, const Layout& l)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(l.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(l.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, l.format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, l.orientation);
    if (l.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, l.hs, l.vs);
    if (l.alpha)
    {
        const uint16_t kinds[1] = {l.alpha};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), kinds);
    }
    bool ok = TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression) == 1;
    // Interleaved subsampled YCbCr strips by rows of blocks, each byte from
    // the strip, the row, the block across and its place in the block, so
    // that a wider twin holds the same blocks; the rest byte by byte.
    const bool blocks = l.photometric == PHOTOMETRIC_YCBCR && l.planar == PLANARCONFIG_CONTIG && !l.tileWidth;
    const size_t unit = blocks ? size_t(l.hs) * l.vs + 2 : 1;
    const size_t across = blocks ? (size_t(l.width) + l.hs - 1) / l.hs * unit : 0;
    auto fill = [&](std::vector<uint8_t>& block, uint32_t index) {
        for (size_t i = 0; i < block.size(); ++i)
        {
            const uint32_t row = across ? uint32_t(i / across) : 0, at = uint32_t(across ? i % across : i);
            block[i] = uint8_t(((at * 2654435761u) ^ (index * 40503u + row * 69069u + 977u)) >> 13);
        }
    };
    if (l.tileWidth)
    {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, l.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, l.tileLength);
        std::vector<uint8_t> block(size_t(TIFFTileSize(tif)));
        for (uint32_t i = 0; ok && i < TIFFNumberOfTiles(tif); ++i)
        {
            fill(block, i);
            ok = TIFFWriteEncodedTile(tif, i, block.data(), tmsize_t(block.size())) >= 0;
        }
    }
    else
    {
        const uint32_t rows = l.rowsPerStrip ? l.rowsPerStrip : uint32_t(l.height);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
        const uint32_t perPlane = TIFFNumberOfStrips(tif) / (l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1);
        for (uint32_t i = 0; ok && i < TIFFNumberOfStrips(tif); ++i)
        {
            const uint32_t first = i % perPlane * rows;
            std::vector<uint8_t> block(size_t(TIFFVStripSize(tif, std::min(rows, uint32_t(l.height) - first))));
            fill(block, i);
            ok = TIFFWriteEncodedStrip(tif, i, block.data(), tmsize_t(block.size())) >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

// libtiff's own decoding of the whole picture, stopping at a damaged strip.
std::vector<uint32_t> LibtiffPixels(const std::string& path, uint32_t columns = 0)
{
    return kittest::LibtiffPixels(path, true, columns);
}

// The pixels the layout's file holds. libtiff's whole-picture reader decodes
// a strip only as far as its rows times TIFFScanlineSize, which falls short
// of the strip's last bytes when a row of blocks 4 rows high is not a
// multiple of 4 bytes (interleaved 4x4 YCbCr with an odd number of blocks
// across): the blocks it leaves out come from a twin one block wider,
// whose rows it reads whole, cropped.
std::vector<uint32_t> ExpectedPixels(const std::string& path, const Layout& l)
{
    const size_t blocks = (size_t(l.width) + l.hs - 1) / l.hs;
    if (l.photometric != PHOTOMETRIC_YCBCR || l.planar != PLANARCONFIG_CONTIG || l.tileWidth ||
        blocks * (size_t(l.hs) * l.vs + 2) % l.vs == 0)
        return LibtiffPixels(path);
    Layout wider = l;
    wider.width += l.hs;
    const std::string twin = path + ".wider.tif";
    if (!WriteLayout(twin, wider))
        return {};
    return LibtiffPixels(twin, uint32_t(l.width));
}

::testing::AssertionResult SameAsRaster(const GflBitmap& b, const std::vector<uint32_t>& raster, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    if (b.ComponentsPerPixel != channels || b.BitsPerComponent != 8 ||
        raster.size() != size_t(b.Width) * size_t(b.Height))
        return ::testing::AssertionFailure() << b.ComponentsPerPixel << " components of " << b.BitsPerComponent
                                             << " bits, " << b.Width << "x" << b.Height << " against "
                                             << raster.size() << " pixels";
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x)
        {
            const uint32_t p = raster[size_t(y) * size_t(b.Width) + size_t(x)];
            const uint32_t want[4] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), TIFFGetA(p)};
            for (int c = 0; c < channels; ++c)
                if (RawSample(b, x, y, c) != want[c])
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << c << ": "
                                                         << RawSample(b, x, y, c) << " against " << want[c];
        }
    return ::testing::AssertionSuccess();
}

// The thumbnail in a box a third of the picture's size is the whole
// picture's area reduction, byte for byte.
::testing::AssertionResult ThumbnailIsTheReduction(const std::string& path, const GflBitmap& whole)
{
    const GflLoadParams p = LoadParams(0);
    GflBitmap* b = nullptr;
    const GflError e = LoadThumbnail(path.c_str(), whole.Width / 3, whole.Height / 3, &b, &p, nullptr);
    BitmapPtr thumbnail(b);
    if (e != GFL_NO_ERROR)
        return ::testing::AssertionFailure() << "thumbnail: " << ErrorCodeName(e);
    const int channels = whole.ComponentsPerPixel;
    if (thumbnail->ComponentsPerPixel != channels || thumbnail->BitsPerComponent != 8)
        return ::testing::AssertionFailure() << "thumbnail of " << thumbnail->ComponentsPerPixel << " components";
    const int cols = thumbnail->Width, rows = thumbnail->Height;
    std::vector<uint8_t> reduced(size_t(cols) * size_t(rows) * size_t(channels));
    if (imagekit::ReducePixels(whole.Data, whole.Width, whole.Height, int(whole.BytesPerLine), reduced.data(), cols,
                               rows, cols * channels, channels, 8) != GFL_NO_ERROR)
        return ::testing::AssertionFailure() << "reduction failed";
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < channels; ++c)
                if (RawSample(*thumbnail, x, y, c) != reduced[(size_t(y) * size_t(cols) + size_t(x)) * channels + c])
                    return ::testing::AssertionFailure() << "thumbnail pixel " << x << "," << y << " channel " << c;
    return ::testing::AssertionSuccess();
}

Layout YCbCr(const char* name, uint16_t hs, uint16_t vs, uint16_t compression, uint32_t rowsPerStrip)
{
    Layout l{name, 73, 203};
    l.hs = hs;
    l.vs = vs;
    l.compression = compression;
    l.rowsPerStrip = rowsPerStrip;
    return l;
}

Layout Tiled(Layout l, uint32_t width, uint32_t length)
{
    l.tileWidth = width;
    l.tileLength = length;
    return l;
}

Layout Signed(const char* name, uint16_t photometric, uint16_t samples, uint16_t planar, uint16_t alpha)
{
    Layout l{name, 45, 150};
    l.photometric = photometric;
    l.samples = samples;
    l.format = SAMPLEFORMAT_INT;
    l.planar = planar;
    l.alpha = alpha;
    l.compression = COMPRESSION_ADOBE_DEFLATE;
    l.rowsPerStrip = 70;
    return l;
}

Layout Lab(const char* name, uint16_t bits, uint32_t rowsPerStrip)
{
    Layout l{name, 67, 131};
    l.photometric = PHOTOMETRIC_CIELAB;
    l.bits = bits;
    l.compression = COMPRESSION_LZW;
    l.rowsPerStrip = rowsPerStrip;
    return l;
}
}  // namespace

// 73 x 203 YCbCr (odd rows of blocks across for every horizontal factor),
// in one strip and in strips of 100 or 99 rows (neither a multiple of 64,
// the last strip a part of a block row high), raw and Deflate; CIE L*a*b* at
// 8 and 16 bits; signed RGB and grey (which the reader does not decode
// itself) with alpha, interleaved and in separate planes; tiles, YCbCr ones
// among them (libtiff's RGBA reader places a band from the middle of one by
// unsubsampled rows) and tall uncompressed ones of 4608 bytes (its tile
// reader, on a file it does not map, compares the tile's size with its read
// buffer's, rounded up to 1 KB, and refuses it): the whole load is libtiff's
// whole-picture decoding, the thumbnail its reduction.
TEST(TiffRgba, LayoutsGiveLibtiffsPixels)
{
    const Layout layouts[] = {
        YCbCr("ycbcr 1x1 one strip", 1, 1, COMPRESSION_NONE, 0),
        YCbCr("ycbcr 2x1 deflate 100 rows", 2, 1, COMPRESSION_ADOBE_DEFLATE, 100),
        YCbCr("ycbcr 2x2 one strip", 2, 2, COMPRESSION_NONE, 0),
        YCbCr("ycbcr 2x2 deflate one strip", 2, 2, COMPRESSION_ADOBE_DEFLATE, 0),
        YCbCr("ycbcr 2x2 99 rows", 2, 2, COMPRESSION_NONE, 99),
        YCbCr("ycbcr 4x2 deflate 100 rows", 4, 2, COMPRESSION_ADOBE_DEFLATE, 100),
        YCbCr("ycbcr 4x4 one strip", 4, 4, COMPRESSION_NONE, 0),
        YCbCr("ycbcr 4x4 deflate 100 rows", 4, 4, COMPRESSION_ADOBE_DEFLATE, 100),
        [] {
            Layout l = YCbCr("ycbcr 1x1 separate 100 rows", 1, 1, COMPRESSION_ADOBE_DEFLATE, 100);
            l.planar = PLANARCONFIG_SEPARATE;
            return l;
        }(),
        Lab("lab 8 one strip", 8, 0),
        Lab("lab 16 strips of 50 rows", 16, 50),
        Signed("signed rgb alpha", PHOTOMETRIC_RGB, 4, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA),
        Signed("signed rgb alpha separate", PHOTOMETRIC_RGB, 4, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA),
        Signed("signed rgb separate", PHOTOMETRIC_RGB, 3, PLANARCONFIG_SEPARATE, 0),
        Signed("signed grey alpha separate", PHOTOMETRIC_MINISBLACK, 2, PLANARCONFIG_SEPARATE,
               EXTRASAMPLE_ASSOCALPHA),
        Tiled(YCbCr("ycbcr 2x2 tiles", 2, 2, COMPRESSION_ADOBE_DEFLATE, 0), 32, 96),
        Tiled(YCbCr("ycbcr 4x4 tall tiles", 4, 4, COMPRESSION_NONE, 0), 16, 256),
        Tiled(Lab("lab tiles", 8, 0), 48, 16),
        Tiled(Signed("signed rgb alpha separate tiles", PHOTOMETRIC_RGB, 4, PLANARCONFIG_SEPARATE,
                     EXTRASAMPLE_UNASSALPHA),
              16, 128),
    };
    const auto folder = TempFolder();
    for (const Layout& l : layouts)
    {
        SCOPED_TRACE(l.name);
        const std::string path = (folder / "layout.tif").string();
        ASSERT_TRUE(WriteLayout(path, l));
        const std::vector<uint32_t> expected = ExpectedPixels(path, l);
        ASSERT_FALSE(expected.empty());
        BitmapPtr whole = Load(path);
        ASSERT_TRUE(whole);
        EXPECT_TRUE(SameAsRaster(*whole, expected, l.alpha != 0));
        EXPECT_TRUE(ThumbnailIsTheReduction(path, *whole));
    }
}

// The reader gives rows and columns as stored, whatever the Orientation tag
// says, as it does for the kinds it decodes itself: flipped files load as
// their top-left twins.
TEST(TiffRgba, RowsComeAsStored)
{
    const auto folder = TempFolder();
    const std::string path = (folder / "flipped.tif").string(), twin = (folder / "twin.tif").string();
    for (const Layout& l :
         {YCbCr("ycbcr 2x2 99 rows", 2, 2, COMPRESSION_NONE, 99), Tiled(Lab("lab tiles", 8, 0), 48, 16)})
        for (const uint16_t orientation : {ORIENTATION_BOTLEFT, ORIENTATION_TOPRIGHT, ORIENTATION_LEFTBOT})
        {
            SCOPED_TRACE(std::string(l.name) + ", orientation " + std::to_string(orientation));
            ASSERT_TRUE(WriteLayout(twin, l));
            Layout flipped = l;
            flipped.orientation = orientation;
            ASSERT_TRUE(WriteLayout(path, flipped));
            const std::vector<uint32_t> expected = LibtiffPixels(twin);
            ASSERT_FALSE(expected.empty());
            BitmapPtr whole = Load(path);
            ASSERT_TRUE(whole);
            EXPECT_TRUE(SameAsRaster(*whole, expected, false));
            EXPECT_TRUE(ThumbnailIsTheReduction(path, *whole));
        }
}

// A thumbnail holds a band of RGBA rows a row of tiles high beside a tile:
// a 16384 x 4096 YCbCr picture in tiles of 4096 x 4096 (Deflate, a few
// kilobytes) would hold 256 MB of rows, and is refused before any tile is
// decoded.
TEST(TiffRgba, ThumbnailOfTallTilesFollowsTheBound)
{
    Layout l = Tiled(YCbCr("tiles", 2, 2, COMPRESSION_ADOBE_DEFLATE, 0), 4096, 4096);
    l.width = 16384;
    l.height = 4096;
    const std::string path = (TempFolder() / "tiles.tif").string();
    ASSERT_TRUE(WriteLayout(path, l));
    EXPECT_EQ(Thumbnail(path, 256), GFL_ERROR_NO_MEMORY);
    EXPECT_EQ(ProbeThumbnail(path), GFL_ERROR_NO_MEMORY);
}

// A valid 1024 x 65536 YCbCr 2x2 picture in one Deflate strip (300 KB) makes
// its thumbnails: each band of rows once asked libtiff to decode the strip
// from its start again, and the 256 x 256 thumbnail did not end.
TEST(TiffRgba, OneStripPictureMakesItsThumbnail)
{
    const std::string path = DataFile("tiff-ycbcr-deflate-1024x65536-one-strip.tif");
    const GflLoadParams p = LoadParams(0);
    GflBitmap* b = nullptr;
    GflFileInformation info;
    ASSERT_EQ(LoadThumbnail(path.c_str(), 256, 256, &b, &p, &info), GFL_NO_ERROR);
    BitmapPtr thumbnail(b);
    EXPECT_EQ(info.Width, 1024);
    EXPECT_EQ(info.Height, 65536);
    EXPECT_EQ(thumbnail->Width, 4);
    EXPECT_EQ(thumbnail->Height, 256);
    EXPECT_EQ(ProbeThumbnail(path), GFL_NO_ERROR);
}
