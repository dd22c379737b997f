// JPEG data inside TIFF strips and tiles: a picture loads only with the
// pixels its data holds. libjpeg tells libtiff only the first warning of a
// strip or tile, and libtiff's JPEG codec only warns of a strip smaller than
// the header's; either way libtiff goes on with made-up rows. The streams here
// are written by libjpeg and put into TIFF files by libtiff, one of them
// changed; what loads must match libtiff's own decoding.
#include "KitTestSupport.h"
#include "LibtiffPixels.h"

#include <algorithm>
#include <cstdlib>

#include <jpeglib.h>
#include <tiffio.h>

using namespace kittest;

namespace
{
// Ramps and a pattern, so that every block holds coded detail.
uint8_t Texture(int x, int y, int c)
{
    return uint8_t((x * 5 + y * 3 + c * 60 + ((x ^ y) & 12) * 4) % 256);
}

struct Coding
{
    bool progressive = false;
    bool arithmetic = false;
    bool jfifRevision2 = false;    // libjpeg warns of an unknown JFIF revision
    bool adobeTransform7 = false;  // an Adobe marker, no JFIF one: libjpeg warns of the transform
};

// The width x height pixels of Texture from (x0, y0) on as a JPEG stream,
// YCbCr with 2 x 2 chroma as libjpeg writes it by default.
std::vector<uint8_t> EncodeJpeg(int x0, int y0, int width, int height, const Coding& coding)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.arith_code = coding.arithmetic ? TRUE : FALSE;
    if (coding.progressive)
        jpeg_simple_progression(&cinfo);
    if (coding.jfifRevision2)
        cinfo.JFIF_major_version = 2;
    if (coding.adobeTransform7)
    {
        cinfo.write_JFIF_header = FALSE;
        cinfo.write_Adobe_marker = TRUE;
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + size_t(c)] = Texture(x0 + x, y0 + int(cinfo.next_scanline), c);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    if (coding.adobeTransform7)
    {
        // "Adobe", version, two flag words, then the transform.
        const std::string bytesText(bytes.begin(), bytes.end());
        const size_t at = bytesText.find("Adobe");
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            bytes[at + 11] = 7;
    }
    return bytes;
}

// Where the stream's first SOS marker is.
size_t FirstScanMarker(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i;
    ADD_FAILURE() << "no SOS marker";
    return jpeg.size();
}

// Where the coded data of the stream's first scan starts, past its SOS segment.
size_t ScanStart(const std::vector<uint8_t>& jpeg)
{
    const size_t sos = FirstScanMarker(jpeg);
    return sos + 3 < jpeg.size() ? sos + 2 + (size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]) : jpeg.size();
}

// Where the second scan's SOS marker is (progressive streams).
size_t SecondScanMarker(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = ScanStart(jpeg); i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i;
    ADD_FAILURE() << "no second scan";
    return jpeg.size();
}

// A width x height YCbCr JPEG TIFF whose strips of `block` rows, or tiles of
// block x block pixels, are the given streams, written raw by libtiff.
bool WriteJpegTiff(const std::string& path, int width, int height, bool tiled, int block,
                   const std::vector<std::vector<uint8_t>>& streams)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_YCBCR));
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(2), uint16_t(2));
    bool ok = TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_JPEG)) == 1;
    if (tiled)
    {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(block));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(block));
    }
    else
    {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(block));
    }
    for (size_t i = 0; ok && i < streams.size(); ++i)
    {
        void* data = const_cast<uint8_t*>(streams[i].data());
        const tmsize_t size = tmsize_t(streams[i].size());
        const tmsize_t written =
            tiled ? TIFFWriteRawTile(tif, uint32_t(i), data, size) : TIFFWriteRawStrip(tif, uint32_t(i), data, size);
        ok = written == size;
    }
    ok = ok && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    return ok;
}

// libtiff's own decoding of the file, going on past damaged strips.
std::vector<uint32_t> LibtiffPixels(const std::string& path)
{
    return kittest::LibtiffPixels(path, false);
}

::testing::AssertionResult SameAsLibtiff(const GflBitmap& b, const std::vector<uint32_t>& raster)
{
    if (b.Type != GFL_RGB || b.BitsPerComponent != 8 || raster.size() != size_t(b.Width) * size_t(b.Height))
        return ::testing::AssertionFailure() << "type " << b.Type << ", " << b.Width << "x" << b.Height << " against "
                                             << raster.size() << " pixels";
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x)
        {
            const uint32_t p = raster[size_t(y) * size_t(b.Width) + size_t(x)];
            const uint32_t want[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
            for (int c = 0; c < 3; ++c)
                if (RawSample(b, x, y, c) != want[c])
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << c << ": "
                                                         << RawSample(b, x, y, c) << " against " << want[c];
        }
    return ::testing::AssertionSuccess();
}

GflError Whole(const std::string& path, BitmapPtr* picture = nullptr)
{
    GflBitmap* b = nullptr;
    const GflError e = LoadBitmap(path.c_str(), &b, nullptr, nullptr);
    BitmapPtr owner(b);
    if (picture)
        *picture = std::move(owner);
    return e;
}

}  // namespace

// Files from outside. A strip missing only its final end marker (libjpeg
// warns of the end of the file once every block has its bits) gives the
// intact file's pixels; a strip cut behind stray bytes, and strips 97 pixels
// wide in a picture forged 1048576 wide, are refused.
TEST(TiffJpeg, FixtureStripsLoadWholeOrNotAtAll)
{
    const std::string intact = DataFile("tiff-jpeg-intact.tif");
    const std::vector<uint32_t> expected = LibtiffPixels(intact);
    ASSERT_FALSE(expected.empty());
    for (const std::string& path : {intact, DataFile("tiff-jpeg-strip-without-eoi.tif")})
    {
        SCOPED_TRACE(path);
        BitmapPtr picture;
        ASSERT_EQ(Whole(path, &picture), GFL_NO_ERROR);
        EXPECT_TRUE(SameAsLibtiff(*picture, expected));
        EXPECT_EQ(Thumbnail(path, 40), GFL_NO_ERROR);
        EXPECT_EQ(ProbeThumbnail(path), GFL_NO_ERROR);
    }
    for (const char* name : {"tiff-jpeg-cut-after-stray-bytes.tif", "tiff-jpeg-ycbcr-strip-97-wide-in-1048576.tif"})
    {
        SCOPED_TRACE(name);
        const std::string path = DataFile("broken-pictures") + "/" + name;
        EXPECT_EQ(Whole(path), GFL_ERROR_FILE_READ);
        EXPECT_EQ(Thumbnail(path, 40), GFL_ERROR_FILE_READ);
        EXPECT_EQ(ProbeThumbnail(path), GFL_ERROR_FILE_READ);
    }
}

// One strip or tile of a 64 x 56 picture (strips of 16 rows, tiles of 32 x
// 32) is changed; the load, the thumbnail and the probe's thumbnail agree.
// The data may lack its end marker, or carry harmless oddities, and still
// load; a cut anywhere before the last block's bits, or a size other than
// the strip's or tile's, is refused whatever libjpeg warned of first.
TEST(TiffJpeg, StripsAndTilesLoadOnlyWithTheirWholeData)
{
    enum class Cut
    {
        None,
        EndMarker,     // the final FF D9 only
        InScan,        // 40 % into the coded data
        InLastBlocks,  // the end marker and the last 8 bytes of coded data
        AfterFirstScan,
    };
    const Coding plain, arithmetic{false, true}, progressive{true}, jfif{false, false, true},
        adobe{false, false, false, true};
    const struct
    {
        const char* what;
        const Coding& coding;
        bool strayBytes;  // two bytes before the SOS marker: a warning of no consequence
        Cut cut;
        int wider, taller;  // than its strip or tile
        bool lastStrip;     // the changed one, else the second strip or tile
        GflError code;
    } cases[] = {
        {"intact", plain, false, Cut::None, 0, 0, false, GFL_NO_ERROR},
        {"end marker missing", plain, false, Cut::EndMarker, 0, 0, false, GFL_NO_ERROR},
        {"stray bytes", plain, true, Cut::None, 0, 0, false, GFL_NO_ERROR},
        {"stray bytes, end marker missing", plain, true, Cut::EndMarker, 0, 0, false, GFL_NO_ERROR},
        {"stray bytes, cut", plain, true, Cut::InScan, 0, 0, false, GFL_ERROR_FILE_READ},
        {"stray bytes, cut in the last blocks", plain, true, Cut::InLastBlocks, 0, 0, false, GFL_ERROR_FILE_READ},
        {"unknown JFIF revision, cut", jfif, false, Cut::InScan, 0, 0, false, GFL_ERROR_FILE_READ},
        {"unknown Adobe transform, cut", adobe, false, Cut::InScan, 0, 0, false, GFL_ERROR_FILE_READ},
        {"cut in the last blocks", plain, false, Cut::InLastBlocks, 0, 0, false, GFL_ERROR_FILE_READ},
        {"arithmetic coding, cut in the last blocks", arithmetic, false, Cut::InLastBlocks, 0, 0, false,
         GFL_ERROR_FILE_READ},
        {"progressive, cut after its first scan", progressive, false, Cut::AfterFirstScan, 0, 0, false,
         GFL_ERROR_FILE_READ},
        {"8 pixels narrower", plain, false, Cut::None, -8, 0, false, GFL_ERROR_FILE_READ},
        {"16 pixels wider", plain, false, Cut::None, 16, 0, false, GFL_ERROR_FILE_READ},
        {"8 rows shorter", plain, false, Cut::None, 0, -8, false, GFL_ERROR_FILE_READ},
        // The last strip coded at full height: libtiff takes the rows it needs.
        {"last strip 8 rows taller", plain, false, Cut::None, 0, 8, true, GFL_NO_ERROR},
    };
    constexpr int kWidth = 64, kHeight = 56;
    const auto folder = TempFolder();
    const std::string intactPath = (folder / "intact.tif").string(), path = (folder / "changed.tif").string();
    for (const bool tiled : {false, true})
    {
        const int block = tiled ? 32 : 16;
        const int across = tiled ? kWidth / block : 1;
        const int count = across * ((kHeight + block - 1) / block);
        auto stream = [&](int i, int wider, int taller, const Coding& coding) {
            const int x0 = i % across * block, y0 = i / across * block;
            const int w = tiled ? block : kWidth;
            const int h = tiled ? block : std::min(block, kHeight - y0);
            return EncodeJpeg(x0, y0, w + wider, h + taller, coding);
        };
        std::vector<std::vector<uint8_t>> intact;
        for (int i = 0; i < count; ++i)
            intact.push_back(stream(i, 0, 0, plain));
        ASSERT_TRUE(WriteJpegTiff(intactPath, kWidth, kHeight, tiled, block, intact));
        const std::vector<uint32_t> intactPixels = LibtiffPixels(intactPath);
        ASSERT_FALSE(intactPixels.empty());

        for (const auto& c : cases)
        {
            if (tiled && c.lastStrip)
                continue;
            SCOPED_TRACE(std::string(tiled ? "tiles: " : "strips: ") + c.what);
            const int changedAt = c.lastStrip ? count - 1 : 1;
            std::vector<uint8_t> changed = stream(changedAt, c.wider, c.taller, c.coding);
            if (c.strayBytes)
                changed.insert(changed.begin() + std::ptrdiff_t(FirstScanMarker(changed)), {0x12, 0x34});
            const size_t scan = ScanStart(changed), end = changed.size() - 2;
            switch (c.cut)
            {
            case Cut::None:
                break;
            case Cut::EndMarker:
                changed.resize(end);
                break;
            case Cut::InScan:
                changed.resize(scan + (end - scan) * 2 / 5);
                break;
            case Cut::InLastBlocks:
                changed.resize(end - 8);
                break;
            case Cut::AfterFirstScan:
                changed.resize(SecondScanMarker(changed));
                break;
            }
            std::vector<std::vector<uint8_t>> streams = intact;
            streams[size_t(changedAt)] = changed;
            ASSERT_TRUE(WriteJpegTiff(path, kWidth, kHeight, tiled, block, streams));

            BitmapPtr picture;
            const GflError whole = Whole(path, &picture);
            EXPECT_EQ(whole, c.code);
            if (whole == GFL_NO_ERROR && c.code == GFL_NO_ERROR)
            {
                EXPECT_TRUE(SameAsLibtiff(*picture, c.taller ? LibtiffPixels(path) : intactPixels));
            }
            EXPECT_EQ(Thumbnail(path, 40), c.code);
            EXPECT_EQ(ProbeThumbnail(path), c.code);
        }
    }
}

// libtiff reads of a strip or tile over 1 MB at most ten times its decoded
// size and 4 KB; its JPEG decoder meets the end there and warns. A
// progressive stream whose second scan lies past that, behind comment
// segments, is refused (its whole data, checked, holds every scan); behind
// 64 KB of them, with stray bytes to warn of, it loads with libtiff's pixels.
// Strips of 64 x 128 pixels, tiles of 128 x 128, the second one changed.
TEST(TiffJpeg, StripsAndTilesLoadOnlyWhatLibtiffReads)
{
    const Coding plain, progressive{true};
    const auto folder = TempFolder();
    const std::string path = (folder / "padded.tif").string();
    for (const bool tiled : {false, true})
    {
        const int block = 128, width = tiled ? 256 : 64, height = 256;
        const int across = tiled ? width / block : 1, count = across * height / block;
        for (const bool pastLimit : {false, true})
        {
            SCOPED_TRACE(std::string(tiled ? "tiles" : "strips") + (pastLimit ? ", past the limit" : ", 64 KB"));
            std::vector<std::vector<uint8_t>> streams;
            for (int i = 0; i < count; ++i)
                streams.push_back(EncodeJpeg(i % across * block, i / across * block, tiled ? block : width, block,
                                             i == 1 ? progressive : plain));
            std::vector<uint8_t>& changed = streams[1];
            std::vector<uint8_t> comments;
            for (int k = pastLimit ? 17 : 1; k > 0; --k)
            {
                comments.insert(comments.end(), {0xFF, 0xFE, 0xFF, 0xFF});
                comments.resize(comments.size() + 65533, uint8_t('c'));
            }
            changed.insert(changed.begin() + std::ptrdiff_t(SecondScanMarker(changed)), comments.begin(),
                           comments.end());
            if (!pastLimit)
                changed.insert(changed.begin() + std::ptrdiff_t(FirstScanMarker(changed)), {0x12, 0x34});
            ASSERT_TRUE(WriteJpegTiff(path, width, height, tiled, block, streams));

            const GflError code = pastLimit ? GFL_ERROR_FILE_READ : GFL_NO_ERROR;
            BitmapPtr picture;
            EXPECT_EQ(Whole(path, &picture), code);
            if (picture && !pastLimit)
            {
                EXPECT_TRUE(SameAsLibtiff(*picture, LibtiffPixels(path)));
            }
            EXPECT_EQ(Thumbnail(path, 40), code);
            EXPECT_EQ(ProbeThumbnail(path), code);
        }
    }
}

// libjpeg's arithmetic decoder meets a marker in its data without a warning
// and goes on from zeros. Strips of 64 x 64 pixels and tiles of 64 x 64
// (four rows of blocks), all arithmetic-coded: intact, they load with
// libtiff's pixels; with the second one's data cut 40 % into its scan and
// its end marker kept, they are refused, whether or not libjpeg warns of
// something else (stray bytes before its scan).
TEST(TiffJpeg, ArithmeticStripsAndTilesLoadOnlyWithTheirWholeData)
{
    const Coding arithmetic{false, true};
    const auto folder = TempFolder();
    const std::string path = (folder / "arithmetic.tif").string();
    for (const bool tiled : {false, true})
    {
        const int block = 64, width = tiled ? 128 : 64, height = 128;
        const int across = width / block, count = across * height / block;
        std::vector<std::vector<uint8_t>> intact;
        for (int i = 0; i < count; ++i)
            intact.push_back(EncodeJpeg(i % across * block, i / across * block, block, block, arithmetic));
        for (const int variant : {0, 1, 2})
        {
            const bool cut = variant > 0, strayBytes = variant == 2;
            SCOPED_TRACE(std::string(tiled ? "tiles" : "strips") + (cut ? ", cut" : "") +
                         (strayBytes ? ", stray bytes" : ""));
            std::vector<std::vector<uint8_t>> streams = intact;
            std::vector<uint8_t>& changed = streams[1];
            if (cut)
            {
                const size_t scan = ScanStart(changed), end = changed.size() - 2;
                const auto from = changed.begin() + std::ptrdiff_t(scan + (end - scan) * 2 / 5);
                changed.erase(from, changed.begin() + std::ptrdiff_t(end));
            }
            if (strayBytes)
                changed.insert(changed.begin() + std::ptrdiff_t(FirstScanMarker(changed)), {0x12, 0x34});
            ASSERT_TRUE(WriteJpegTiff(path, width, height, tiled, block, streams));

            const GflError code = cut ? GFL_ERROR_FILE_READ : GFL_NO_ERROR;
            BitmapPtr picture;
            EXPECT_EQ(Whole(path, &picture), code);
            if (picture && !cut)
            {
                EXPECT_TRUE(SameAsLibtiff(*picture, LibtiffPixels(path)));
            }
            EXPECT_EQ(Thumbnail(path, 40), code);
            EXPECT_EQ(ProbeThumbnail(path), code);
        }
    }
}
