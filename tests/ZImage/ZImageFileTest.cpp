// The container's picture files: loads whole and reduced, saves with their
// quality settings, the disk-cache TIFFs, the kit's depth change, the float
// sanity check, and broken files read through the container.
#include "ZImage/ZImage.h"

#include "ZImageFileTestSupport.h"
#include "ZImageTestSupport.h"
#include "imagekit/FilePatches.h"

#include <gtest/gtest.h>

#include <climits>
#include <tiffio.h>

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace zimagetest;
namespace fs = std::filesystem;

namespace
{
// The tests draw synthetic pictures in memory, save them into a temporary folder and then compare
// raw file bytes, reloaded pixels or a caught exception with values worked out beforehand. The
// helpers at the top dig a setting out of the stored bytes, so most save settings are checked
// without the container's own loader. Failure tests pass a lambda to Caught and compare what() and
// where() of the ZException it returns. where() holds either a bare method name or a source file
// and line; this prefix stops before the line number, so moving code does not break the tests.
const std::string kFileWhere = "File: \"ZImage/ZImage_File.cpp\" Line: ";

bool HasFileWhere(const ZException& e)
{
    // rfind with position 0 can match at the very start only, which makes this a prefix test; the
    // line number that follows is left unchecked.
    return std::string(e.where()).rfind(kFileWhere, 0) == 0;
}

std::string Absolute(const fs::path& p)
{
    // Neither step needs the file to exist, so the helper also serves for missing files and failed
    // saves. The expected messages hold paths in this absolute, normalised form.
    return fs::absolute(p).lexically_normal().string();
}

// The TIFF compression tag of the file's first directory.
int TiffCompression(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    // An unreadable file gives -1, which equals no compression tag, so the caller's comparison
    // fails instead of crashing.
    if (!tif)
        return -1;
    // libtiff writes this tag through an untyped variable argument, so the variable must be
    // exactly 16 bits wide; the compiler would not notice another type.
    uint16_t compression = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tif);
    return compression;
}

// The level class zlib records in the first IDAT's stream header: 0 for
// levels 0 and 1, 1 for 2 to 5, 2 for 6, 3 for 7 to 9.
int PngLevelClass(const std::vector<uint8_t>& png)
{
    // The search starts after the 8-byte PNG signature. Four bytes of chunk type are followed by
    // the two zlib header bytes, and the top two bits of the second hold the level class: 0x9C >>
    // 6 is 2. The bound keeps i + 5 inside the vector.
    for (size_t i = 8; i + 6 < png.size(); ++i)
        if (std::memcmp(&png[i], "IDAT", 4) == 0)
            return png[i + 5] >> 6;
    return -1;
}

ZImage Picture(int cols, int rows, uint16_t type, int bits)
{
    // The pixels need no clearing here because FillPattern writes every component of every pixel.
    ZImage image(cols, rows, type, bits, false);
    FillPattern(image);
    return image;
}

// An 8-bit RGB picture, its top half red and its bottom half blue.
ZImage TwoBands(int cols, int rows)
{
    // The picture must start out zeroed, as the loop sets just one component per pixel. With 600
    // rows, rows 0 to 299 are red and the rest blue.
    ZImage image(cols, rows, GFL_RGB, 8, true);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            image.getData(x, y)[y < rows / 2 ? 0 : 2] = 255;
    return image;
}
}  // namespace

// One table drives the check: each row saves the same 64 x 48 picture and the switch picks the
// probe that suits the format. Upper and lower case names are mixed on purpose, since both must be
// accepted.
TEST(ZImageFile, WriteMapsFormatAndQualityIntoTheFile)
{
    const fs::path folder = TempFolder();
    const ZImage rgb = Picture(64, 48, GFL_RGB, 8);
    enum Kind { Jpeg, Tiff, Png, Hdr, Exr };
    struct Case
    {
        const char* format;
        int quality;
        Kind kind;
        // The JPEG numbers follow libjpeg's scaling of the table entry 16. Quality 84 scales by
        // 200 - 2 * 84 = 32 percent, and (16 * 32 + 50) / 100 is 5; quality 70 gives 10; quality
        // 100 gives 0, which is raised to 1.
        int expected;  // first luminance step, TIFF compression tag, zlib level class
    };
    const Case cases[] = {
        {"JPG", 10, Jpeg, 5},     // quality 84
        {"jpeg", 12, Jpeg, 1},    // quality 100
        {"jpg", -1, Jpeg, 10},    // the kit's 70
        {"TIF", 3, Tiff, COMPRESSION_ADOBE_DEFLATE},
        {"tif", 2, Tiff, COMPRESSION_LZW},
        {"Tiff", 1, Tiff, COMPRESSION_NONE},
        {"tif", 7, Tiff, COMPRESSION_NONE},   // the default stays: uncompressed
        {"tif", -1, Tiff, COMPRESSION_NONE},
        {"PNG", 9, Png, 3},
        {"png", 0, Png, 0},
        {"png", -1, Png, 2},      // the kit's level 6
        {"HDR", 0, Hdr, 0},       // flat scanlines
        {"hdr", 1, Hdr, 1},       // run-length scanlines
        {"hdri", -1, Hdr, 1},     // the kit's setting 6: run-length
        {"exr", 0, Exr, 4},       // EXR compression codes: 0 none, 2 ZIPS, 3 ZIP, 4 PIZ, 7 B44A
        {"EXR", 9, Exr, 4},
        {"exr", 1, Exr, 0},
        {"exr", 3, Exr, 2},
        {"exr", 4, Exr, 3},
        {"exr", 8, Exr, 7},
        {"exr", -1, Exr, 4},      // lossless PIZ, not the shared default's B44
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The names carry no extension, so the format can come from the argument alone.
        const std::string path = (folder / ("out" + std::to_string(n++))).string();
        rgb.Write(path, c.format, c.quality);
        switch (c.kind)
        {
        case Jpeg:
            EXPECT_EQ(FirstLuminanceStep(ReadFile(path)), c.expected) << c.format << " " << c.quality;
            break;
        case Tiff:
            EXPECT_EQ(TiffCompression(path), c.expected) << c.format << " " << c.quality;
            break;
        case Png:
            EXPECT_EQ(PngLevelClass(ReadFile(path)), c.expected) << c.format << " " << c.quality;
            break;
        case Exr:
        {
            // An EXR header stores the attribute name and its type name, here the same word, each
            // ended by a zero byte. Then come a 4-byte size and the value.
            static const char kName[] = "compression\0compression\0";
            const std::vector<uint8_t> bytes = ReadFile(path);
            int stored = -1;
            // sizeof counts the literal's extra closing zero, so the names fill 25 - 1 = 24 bytes
            // and the code sits at i + 24 + 4. The bound of i + 30 covers that index. If the names
            // are not found, stored stays -1 and matches no code.
            for (size_t i = 0; i + sizeof(kName) + 5 < bytes.size() && stored < 0; ++i)
                if (std::memcmp(bytes.data() + i, kName, sizeof(kName) - 1) == 0)
                    stored = bytes[i + sizeof(kName) - 1 + 4];
            EXPECT_EQ(stored, c.expected) << c.format << " " << c.quality;
            break;
        }
        case Hdr:
        {
            // The first scanline after the resolution line starts 2, 2 when run-length encoded.
            const std::vector<uint8_t> bytes = ReadFile(path);
            // Building the string from both iterators keeps zero bytes, so the search can run
            // through binary data.
            const std::string text(bytes.begin(), bytes.end());
            const size_t data = text.find("+X 64\n");
            // This has to stop the test: npos + 6 would wrap round to 5 and the next line would
            // inspect header bytes instead of pixels.
            ASSERT_NE(data, std::string::npos) << c.format;
            // The searched text is 6 characters long, so data + 6 is the first byte of the first
            // scanline.
            const bool rle = bytes[data + 6] == 2 && bytes[data + 7] == 2;
            EXPECT_EQ(rle, c.expected == 1) << c.format << " " << c.quality;
            // Both scanline layouts must also load again, not just carry the right marker.
            ZImage back;
            back.ID_Read(path, false);
            EXPECT_EQ(back.getNCols(), 64);
            break;
        }
        }
    }
}

// Checks the mapping by itself, without writing a file. A JPEG quality moves only Quality, the
// other formats move only Compression, and -1 or a format without a mapping (psd) leaves both
// defaults alone.
TEST(ZImageFile, SetSaveQualityPerFormat)
{
    struct Case
    {
        const char* format;
        int quality;
        int compression;
        int jpegQuality;
    };
    // Defaults: compression 6, quality 70.
    const Case cases[] = {
        {"jpeg", 10, 6, 84}, {"jpeg", 0, 6, 4},  {"png", 3, 3, 70},   {"tiff", 1, 0, 70}, {"tiff", 2, 2, 70},
        {"tiff", 3, 4, 70},  {"tiff", 4, 6, 70}, {"hdri", 0, 0, 70},  {"hdri", 1, 1, 70}, {"exr", 1, 0, 70},
        {"exr", 8, 7, 70},   {"exr", 0, 4, 70},  {"exr", 9, 4, 70},   {"psd", 5, 6, 70},  {"jpeg", -1, 6, 70},
        {"exr", -1, 6, 70},
        // Outside the kit's 0 to 100, whatever the int: clamped, no overflow.
        {"jpeg", 12, 6, 100}, {"jpeg", 150, 6, 100}, {"jpeg", 1 << 30, 6, 100}, {"jpeg", INT_MAX, 6, 100},
        {"jpeg", -2, 6, 0},   {"jpeg", INT_MIN, 6, 0},
    };
    for (const Case& c : cases)
    {
        GflSaveParams params;
        DefaultSaveParams(&params);
        // A marker value: the check after the call shows that choosing a quality does not disturb
        // the chosen format.
        params.FormatIndex = 2;
        SetSaveQuality(c.format, c.quality, &params);
        EXPECT_EQ(params.Compression, c.compression) << c.format << " " << c.quality;
        EXPECT_EQ(params.Quality, c.jpegQuality) << c.format << " " << c.quality;
        EXPECT_EQ(params.FormatIndex, 2);
    }
}

// Several rows are wrong in two ways at once, so the message shows which check runs first: the
// bitmap comes before the path and the format.
TEST(ZImageFile, WriteRefusalsComeInOrder)
{
    const std::string path = (TempFolder() / "x.png").string();
    ZImage empty;
    // A record with 12 bits per component is present but not a depth the container will save, so
    // it must be refused just like an empty image.
    ZImage twelve(ForeignRecord(4, 4, GFL_RGB, 12));
    const ZImage rgb = Picture(4, 4, GFL_RGB, 8);
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { empty.Write("", "", 10); }, "Invalid Bitmap"},
        {[&] { twelve.Write("", "", 10); }, "Invalid Bitmap"},  // before the path is looked at
        {[&] { twelve.Write(path, "png", -1); }, "Invalid Bitmap"},
        {[&] { rgb.Write("", "png", 10); }, "Invalid Parameter"},
        {[&] { rgb.Write(path, "", 10); }, "Invalid Parameter"},
        {[&] { empty.ID_WriteToCache(path); }, "Invalid Bitmap"},
        {[&] { rgb.ID_WriteToCache(""); }, "Invalid Parameter"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const ZException e = Caught(cases[i].call);
        EXPECT_STREQ(e.what(), cases[i].message) << i;
        EXPECT_TRUE(HasFileWhere(e)) << i << " " << e.where();
    }
    // Some refused calls were given this usable path, so its absence shows that they stopped
    // before creating anything.
    EXPECT_FALSE(fs::exists(path));
}

// A save the kit cannot make names its code; it neither leaves a file where
// there was none nor touches a good file already there.
TEST(ZImageFile, FailedSaveReportsTheKitCodeAndKeepsFiles)
{
    const fs::path folder = TempFolder();
    const ZImage rgb = Picture(16, 8, GFL_RGB, 8);
    const fs::path good = folder / "good.bmp";
    // The file is named .bmp but holds a PNG; the format argument decides the content, and the
    // name only has to match the later failing saves.
    rgb.Write(good.string(), "png", -1);
    const std::vector<uint8_t> before = ReadFile(good.string());

    for (const char* format : {"gif", "bmp"})
    {
        // Two formats against a new and an existing target make four failing saves, all expected
        // to give the same kind of message.
        for (const fs::path& target : {folder / "new.bmp", good})
        {
            const ZException e = Caught([&] { rgb.Write(target.string(), format, 5); });
            EXPECT_EQ(std::string(e.what()),
                      "Error GFL : \"GFL_ERROR_BAD_FORMAT_INDEX\"\nFile : \"" + Absolute(target) + "\"")
                << format;
            EXPECT_TRUE(HasFileWhere(e)) << e.where();
        }
    }
    EXPECT_EQ(ReadFile(good.string()), before);
    // Exactly one entry may remain, which rules out new.bmp as well as leftover temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(ZImageFile, UnwritableTargetNamesTheFile)
{
    const fs::path folder = TempFolder();
    const fs::path blocker = folder / "plain";
    WriteFile(blocker.string(), {1, 2, 3});
    // The parent of this path is a regular file, so opening it fails whatever the user's
    // permissions are.
    const fs::path target = blocker / "x.jpg";  // a file where a folder should be
    const ZImage rgb = Picture(8, 8, GFL_RGB, 8);

    const ZException written = Caught([&] { rgb.Write(target.string(), "jpg", 10); });
    EXPECT_EQ(std::string(written.what()), "Cannot write into file \"" + Absolute(target) + "\"");
    EXPECT_TRUE(HasFileWhere(written)) << written.where();

    const ZException cached = Caught([&] { rgb.ID_WriteToCache(target.string()); });
    EXPECT_EQ(std::string(cached.what()), "Cannot write into file \"" + Absolute(target) + "\"");
    // Write reports a file and line for this failure, while the cache writer reports its bare
    // method name; callers may see either form.
    EXPECT_STREQ(cached.where(), "ID_WriteToCache");
    EXPECT_EQ(ReadFile(blocker.string()), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(ZImageFile, ReadsWholeAtEightBitsOrTheFileDepth)
{
    const fs::path folder = TempFolder();
    const ZImage deep = Picture(33, 17, GFL_RGBA, 16);
    const std::string png = (folder / "deep.png").string();
    deep.Write(png, "png", -1);

    ZImage kept;
    kept.ID_Read(png, true);
    EXPECT_TRUE(SamePixels(kept, deep));

    ZImage eight;
    eight.ID_Read(png, false);
    ASSERT_EQ(eight.bitsPerComponent(), 8);
    EXPECT_EQ(eight.type(), GFL_RGBA);
    for (int x = 0; x < 33; ++x)
    {
        uint16_t s;
        std::memcpy(&s, deep.getData(x, 9) + 2, 2);
        // 65535 / 255 is 257, so dividing by it scales a 16-bit value to 8 bits. Rounding to the
        // nearest step is off by at most 0.5, and 0.51 leaves a little room. The 2-byte offset
        // above and index 1 here both address the second component.
        EXPECT_NEAR(eight.getData(x, 9)[1], s / 257.0, 0.51) << x;
    }

    // The disk cache's TIFFs keep float and 16-bit pictures exactly.
    const ZImage floats = Picture(19, 11, GFL_RGB, 32);
    // Both sources use the same file name, so the second pass also shows that an existing cache
    // file is replaced.
    for (const ZImage* source : {&deep, &floats})
    {
        const std::string tif = (folder / "cache.tif").string();
        source->ID_WriteToCache(tif);
        EXPECT_EQ(TiffCompression(tif), COMPRESSION_NONE);
        ZImage back;
        back.ID_Read(tif, true);
        EXPECT_TRUE(SamePixels(back, *source));
    }
}

TEST(ZImageFile, LoadFailuresAndTheirWords)
{
    const fs::path folder = TempFolder();
    const std::string png = (folder / "a.png").string();
    Picture(8, 6, GFL_RGB, 8).Write(png, "png", -1);
    const std::string junk = (folder / "junk.jpg").string();
    WriteFile(junk, std::vector<uint8_t>(100, 'x'));
    const std::string missing = (folder / "missing.jpg").string();

    // A loaded image keeps its picture.
    ZImage held;
    held.ID_Read(png, false);
    // ID_Read and ID_ReadReduced refuse an image that already holds a picture. The junk row gives
    // the same "Invalid Bitmap" rather than an unknown format, so this check comes before the
    // file's content is judged.
    for (const auto& call : std::vector<std::function<void()>>{[&] { held.ID_Read(png, false); },
                                                                [&] { held.ID_ReadReduced(png, false, 4, 3); },
                                                                [&] { held.ID_ReadReduced(junk, false, 4, 3); }})
    {
        const ZException e = Caught(call);
        EXPECT_STREQ(e.what(), "Invalid Bitmap");
        EXPECT_TRUE(HasFileWhere(e)) << e.where();
    }
    EXPECT_EQ(held.width(), 8);

    struct Case
    {
        std::function<void(ZImage&)> call;
        std::string message;
        std::string where;  // empty: file and line
    };
    const std::string notFound = "\nFile \"" + Absolute(missing) + "\" is not found";
    const std::string unknown = "Error GFL : \"GFL_ERROR_UNKNOWN_FORMAT\"\nFile : \"" + Absolute(junk) + "\"";
    const Case cases[] = {
        {[](ZImage& i) { i.ID_Read("", true); }, "Invalid Parameter", ""},
        {[](ZImage& i) { i.ID_ReadReduced("", true, 4, 4); }, "Invalid Parameter", ""},
        {[&](ZImage& i) { i.ID_Read(missing, true); }, notFound, "ID_Read"},
        {[&](ZImage& i) { i.ID_ReadReduced(missing, true, 4, 4); }, notFound, "ID_ReadReduced"},
        {[&](ZImage& i) { i.Read(missing, GFL_RGB); }, notFound, "Read"},
        {[&](ZImage& i) { i.ID_Read(junk, false); }, unknown, "ID_Read"},
        {[&](ZImage& i) { i.ID_ReadReduced(junk, false, 4, 4); }, unknown, "ID_ReadReduced"},
        {[&](ZImage& i) { i.Read(junk, GFL_RGB); }, unknown, ""},
        // The kit refuses a type it cannot deliver.
        {[&](ZImage& i) { i.Read(png, GFL_BINARY); },
         "Error GFL : \"GFL_ERROR_BAD_PARAMETERS\"\nFile : \"" + Absolute(png) + "\"", ""},
    };
    for (size_t n = 0; n < std::size(cases); ++n)
    {
        // Each row needs a fresh image, as ID_Read and ID_ReadReduced would refuse a filled one;
        // the last check then shows that a failed load leaves it empty.
        ZImage image;
        const ZException e = Caught([&] { cases[n].call(image); });
        EXPECT_EQ(std::string(e.what()), cases[n].message) << n;
        if (cases[n].where.empty())
            EXPECT_TRUE(HasFileWhere(e)) << n << " " << e.where();
        else
            EXPECT_EQ(std::string(e.where()), cases[n].where) << n;
        EXPECT_FALSE(image.IsValid()) << n;
    }

    // Read releases the picture before it looks at the file.
    const ZException e = Caught([&] { held.Read(missing, GFL_RGB); });
    EXPECT_STREQ(e.where(), "Read");
    EXPECT_FALSE(held.IsValid());
}

TEST(ZImageFile, ReadConvertsToTheTypeAndKeepsTheDepth)
{
    const fs::path folder = TempFolder();
    const std::string png = (folder / "rgb16.png").string();
    const ZImage rgb16 = Picture(9, 7, GFL_RGB, 16);
    rgb16.Write(png, "png", -1);

    // It starts as a filled grey picture of another size, to show that Read, unlike ID_Read,
    // replaces what is held.
    ZImage image(3, 3, GFL_GREY, 8, true);
    image.Read(png, GFL_RGBA);
    ASSERT_EQ(image.type(), GFL_RGBA);
    ASSERT_EQ(image.bitsPerComponent(), 16);
    ASSERT_EQ(image.width(), 9);
    for (int x = 0; x < 9; ++x)
    {
        // Three 16-bit components take 6 bytes and must arrive bit for bit. The alpha behind them,
        // at offset 6, has no source in the file and must be fully opaque.
        EXPECT_EQ(std::memcmp(image.getData(x, 4), rgb16.getData(x, 4), 6), 0) << x;
        uint16_t alpha;
        std::memcpy(&alpha, image.getData(x, 4) + 6, 2);
        EXPECT_EQ(alpha, 65535);
    }
}

// JPEG names (any case) go through the kit's reduced decoding and are then
// stretched to the exact size; other names, "jpe" among them, are read whole
// at the depth asked for and resized.
TEST(ZImageFile, ReducedLoadsChooseTheirPathByName)
{
    const fs::path folder = TempFolder();
    const std::string jpg = (folder / "bands.JPG").string();
    TwoBands(800, 600).Write(jpg, "jpg", 12);

    ZImage stretched;
    stretched.ID_ReadReduced(jpg, true, 400, 400);  // the kit fits 400 x 300
    ASSERT_EQ(stretched.width(), 400);
    ASSERT_EQ(stretched.height(), 400);
    EXPECT_EQ(stretched.bitsPerComponent(), 8);
    // The colour edge lies at row 200 of 400, and the probes stay 10 rows away from it because
    // interpolation blends the colours there. Centring 300 rows without stretching would leave 50
    // border rows at the top, which row 0 would reveal.
    for (int y : {0, 150, 190})  // red from the top edge: no border
        EXPECT_GT(stretched.getData(200, y)[0], 240) << y;
    for (int y : {210, 250, 399})
        EXPECT_GT(stretched.getData(200, y)[2], 240) << y;

    ZImage fitted;
    fitted.ID_ReadReduced(jpg, false, 400, 300);
    EXPECT_EQ(fitted.width(), 400);
    EXPECT_EQ(fitted.height(), 300);

    // A 16-bit picture: the whole-file path honours keepDepth, the JPEG path
    // (chosen by name only) always delivers 8 bits.
    const ZImage deep = Picture(60, 40, GFL_RGB, 16);
    struct Case
    {
        const char* name;
        bool keepDepth;
        int bits;
    };
    // All four files contain PNG data, so only the name can choose the path. "deep.xjpg" comes out
    // at 8 bits despite keepDepth, so the name is matched by its ending and not by the exact
    // extension.
    for (const Case& c : {Case{"deep.jpe", true, 16}, Case{"deep.png", false, 8}, Case{"deep.JPEG", true, 8},
                          Case{"deep.xjpg", true, 8}})
    {
        const std::string path = (folder / c.name).string();
        deep.Write(path, "png", -1);
        ZImage image;
        // 45 x 50 narrows the 60 x 40 picture but makes it taller, so the result must be exact
        // even when the shape changes and one side grows.
        image.ID_ReadReduced(path, c.keepDepth, 45, 50);
        EXPECT_EQ(image.width(), 45) << c.name;
        EXPECT_EQ(image.height(), 50) << c.name;
        EXPECT_EQ(image.bitsPerComponent(), c.bits) << c.name;
    }
    // A plain reduction of the whole file keeps the depth asked for.
    ZImage reduced;
    reduced.ID_ReadReduced((folder / "deep.png").string(), true, 30, 20);
    EXPECT_EQ(reduced.width(), 30);
    EXPECT_EQ(reduced.height(), 20);
    EXPECT_EQ(reduced.bitsPerComponent(), 16);
}

// One resampler: the same pixels reduced from a PNG or a TIFF, by the reduced
// load or the kit's thumbnail, equal the container's resize of the whole
// picture; a JPEG's reduced load equals the resize of its DCT-scaled decode.
TEST(ZImageFile, ReducedLoadsAndThumbnailsResizeLikeTheContainer)
{
    const fs::path folder = TempFolder();
    struct Size
    {
        int w, h, cols, rows;
    };
    // The second reduces in several bands of rows, fed row by row by the loads.
    for (const auto& [bits, size] : {std::pair{8, Size{90, 60, 36, 24}}, {16, Size{90, 60, 36, 24}},
                                     {8, Size{600, 400, 93, 62}}})
    {
        const ZImage whole = Picture(size.w, size.h, GFL_RGB, bits);
        ZImage expected;
        whole.Resize(expected, size.cols, size.rows, 1);
        for (const char* format : {"png", "tif"})
        {
            const std::string path = (folder / ("same." + std::string(format))).string();
            whole.Write(path, format, -1);
            ZImage reduced;
            reduced.ID_ReadReduced(path, true, size.cols, size.rows);
            EXPECT_TRUE(SamePixels(reduced, expected)) << format << " " << bits << " " << size.w;

            GflLoadParams params;
            DefaultLoadParams(&params);
            // Without this flag the 16-bit row could not be compared pixel for pixel with the
            // container's own 16-bit resize.
            params.Flags |= GFL_LOAD_ORIGINAL_DEPTH;
            GflBitmap* thumb = nullptr;
            ASSERT_EQ(LoadThumbnail(path.c_str(), size.cols, size.rows, &thumb, &params, nullptr), GFL_NO_ERROR);
            EXPECT_TRUE(SamePixels(ZImage(thumb), expected)) << format << " " << bits << " " << size.w;
        }
    }

    // 160 x 120 into 48 x 36: decoded at 3/8 (60 x 45), then area-reduced.
    const std::string jpg = (folder / "same.jpg").string();
    // Quality 90 is above the container's scale and is clamped to 100.
    Picture(160, 120, GFL_RGB, 8).Write(jpg, "jpg", 90);
    GflBitmap* scaled = nullptr;
    // 48 of 160 is 0.3, so 2/8 (40 x 30) would be too small and 3/8 is the smallest eighth that
    // covers it. Asking for exactly 60 x 45 yields that decode with no resampling after it.
    ASSERT_EQ(LoadThumbnail(jpg.c_str(), 60, 45, &scaled, nullptr, nullptr), GFL_NO_ERROR);
    const ZImage dctScaled(scaled);
    ASSERT_EQ(dctScaled.width(), 60);
    ZImage expected;
    dctScaled.Resize(expected, 48, 36, 1);
    ZImage reduced;
    reduced.ID_ReadReduced(jpg, false, 48, 36);
    EXPECT_TRUE(SamePixels(reduced, expected));
}

// Forged JPEG sizes (a cjpeg picture with its frame header patched) are
// refused by the reduced load too, at once, and leave the image empty.
TEST(ZImageFile, ReducedLoadsRefuseForgedJpegSizes)
{
    if (!filepatches::HaveTool("cjpeg"))
        GTEST_SKIP() << "cjpeg is not installed";
    const fs::path folder = TempFolder();
    const std::string path = (folder / "forged.jpg").string();
    // The empty string gives cjpeg's default coding; both entropy coders must refuse the sizes in
    // the same way.
    for (const std::string coding : {"", "-arithmetic"})
    {
        const std::vector<uint8_t> good = filepatches::CjpegPicture(folder, 96, 64, coding);
        ASSERT_FALSE(good.empty());
        // The sizes run from twice the real height to 65500 x 65500, which is 4,290,250,000 pixels
        // and more than a signed 32-bit int can hold.
        for (const auto& [w, h] : {std::pair{96u, 128u}, {8000u, 8000u}, {65500u, 65500u}})
        {
            WriteFile(path, filepatches::PatchJpegSize(good, w, h));
            ZImage image;
            const ZException e = Caught([&] { image.ID_ReadReduced(path, false, 256, 256); });
            EXPECT_EQ(std::string(e.what()), "Error GFL : \"GFL_ERROR_FILE_READ\"\nFile : \"" + Absolute(path) + "\"")
                << coding << " " << w << " x " << h;
            EXPECT_FALSE(image.IsValid());
        }
    }
}

TEST(ZImageFile, FailedStretchLeavesTheFittedPicture)
{
    const fs::path folder = TempFolder();
    const std::string jpg = (folder / "bands.jpg").string();
    TwoBands(800, 600).Write(jpg, "jpg", 10);

    ScopedHooks hooks;
    // This is 480,000 bytes, while the fitted 400 x 300 picture takes 360,000, so the first
    // allocation passes and only the stretch fails.
    hooks.state().failSize = 400 * 3 * 400;  // the stretched record's pixels
    ZImage image;
    const ZException e = Caught([&] { image.ID_ReadReduced(jpg, false, 400, 400); });
    EXPECT_EQ(std::string(e.what()),
              "Error GFL : \"GFL_ERROR_NO_MEMORY\"\nFile : \"" + Absolute(jpg) + "\"");
    EXPECT_STREQ(e.where(), "ID_ReadReduced");
    // Unlike other failed loads, this one keeps a valid image, so a caller who catches the
    // exception cannot assume it is empty.
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.width(), 400);
    EXPECT_EQ(image.height(), 300);
}

TEST(ZImageFile, ConvertChangesEightBitLayouts)
{
    ZImage rgb(6, 2, GFL_RGB, 8, true);
    // Only row 1 is set. Equal components must give the same grey, 200, while row 0 stays at 0.
    for (int x = 0; x < 6; ++x)
        std::memset(rgb.getData(x, 1), 200, 3);
    rgb.Convert(GFL_MODE_TO_256GREY, 0);
    EXPECT_EQ(rgb.type(), GFL_GREY);
    EXPECT_EQ(rgb.getData(3, 1)[0], 200);
    EXPECT_EQ(rgb.getData(3, 0)[0], 0);

    // An unknown mode is refused after a good conversion, and the picture must keep the grey
    // layout it already had.
    const ZException bad = Caught([&] { rgb.Convert(99, 0); });
    EXPECT_STREQ(bad.what(), "Error GFL : \"GFL_ERROR_BAD_PARAMETERS\"");
    EXPECT_STREQ(bad.where(), "Convert");
    EXPECT_EQ(rgb.type(), GFL_GREY);

    ZImage deep(2, 2, GFL_RGB, 16, true), empty;
    // Convert handles 8-bit pictures only, so a 16-bit one is refused like an empty one, and its
    // type stays as it was.
    for (ZImage* image : {&deep, &empty})
    {
        const ZException e = Caught([&] { image->Convert(GFL_MODE_TO_256GREY, 0); });
        EXPECT_STREQ(e.what(), "Invalid Bitmap");
        EXPECT_TRUE(HasFileWhere(e)) << e.where();
    }
    EXPECT_EQ(deep.type(), GFL_RGB);
}

TEST(ZImageFile, DebuggingDumpsAreEightBitPngs)
{
    const fs::path folder = TempFolder();
    ZImage rgba(7, 5, GFL_RGBA, 16, false);
    FillPattern(rgba);
    ZImage alpha8, rgb8, rgba8;
    rgba.ExtractAlpha(alpha8, 8);
    rgba.ConvertTo(rgb8, GFL_RGB, 8);
    rgba.ConvertTo(rgba8, GFL_RGBA, 8);

    struct Case
    {
        // A pointer to member lets one loop body run all three dump methods on the same 16-bit
        // source.
        void (ZImage::*dump)(const std::string&) const;
        const ZImage* expected;
    };
    for (const Case& c : {Case{&ZImage::WriteAlphaPng, &alpha8}, Case{&ZImage::WriteRgbPng, &rgb8},
                          Case{&ZImage::WriteRgbaPng, &rgba8}})
    {
        const std::string path = (folder / "dump.png").string();
        (rgba.*c.dump)(path);
        const std::vector<uint8_t> bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG", 4), 0);
        EXPECT_EQ(PngLevelClass(bytes), 2);  // the kit's default level
        ZImage back;
        // Keeping the file's depth matters here: a dump written at 16 bits would load as such and
        // differ from the 8-bit expectation.
        back.ID_Read(path, true);
        EXPECT_TRUE(SamePixels(back, *c.expected));
    }

    // No alpha channel to dump; an empty image.
    const ZImage rgb = Picture(3, 3, GFL_RGB, 8);
    EXPECT_STREQ(Caught([&] { rgb.WriteAlphaPng((folder / "a.png").string()); }).what(), "Invalid Bitmap");
    const ZImage empty;
    EXPECT_STREQ(Caught([&] { empty.WriteRgbPng((folder / "b.png").string()); }).what(), "Invalid Bitmap");
    EXPECT_FALSE(fs::exists(folder / "a.png"));
}

TEST(ZImageFile, CheckValuesReportsTheFirstBadComponent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float first;
        float later;
        // The result is 0 for clean data, -1 for a negative value, 1 for one that is too large or
        // infinite and 2 for NaN. 1e9 still passes and 2e9 does not; -0.0 is not negative, while
        // -1e-30 already is.
        int expected;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0},    {-0.5f, nan, -1},  {nan, -0.5f, 2}, {2e9f, -1.0f, 1},
        {inf, nan, 1},      {1e9f, 3.0f, 0},   {-0.0f, 0.0f, 0}, {0.0f, -1e-30f, -1},
    };
    for (const Case& c : cases)
    {
        ZImage image(5, 3, GFL_RGB, 32, true);
        // The first value sits in an earlier row but in a later column and component than the
        // second. Only a scan row by row meets it first; going by columns or by components would
        // report the other one.
        reinterpret_cast<float*>(image.getData(1, 1))[2] = c.first;
        reinterpret_cast<float*>(image.getData(0, 2))[0] = c.later;
        EXPECT_EQ(image.CheckValues(), c.expected) << c.first << " " << c.later;
    }
    ZImage bytes(2, 2, GFL_RGBA, 8, true);
    EXPECT_EQ(bytes.CheckValues(), 0);
    ZImage empty;
    EXPECT_STREQ(Caught([&] { empty.CheckValues(); }).what(), "Invalid Bitmap");

    // The log names the value in English.
    static std::string logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            logged += text.toStdString();
        });
    ZImage bad(1, 1, GFL_GREY, 32, true);
    *reinterpret_cast<float*>(bad.getData(0, 0)) = -2.0f;
    EXPECT_EQ(bad.CheckValues(), -1);
    // The handler is global to the process and must be put back, or later tests would log into
    // this string.
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, "Abnormal value: -2.000000");
}

// Broken files give a ZException or a whole picture, never a crash.
TEST(ZImageFile, BrokenFilesGiveZException)
{
    const fs::path folder = TempFolder();
    struct Good
    {
        const char* format;
        ZImage image;
    };
    Good goods[] = {{"jpg", Picture(48, 32, GFL_RGB, 8)},
                    {"png", Picture(21, 13, GFL_RGBA, 16)},
                    {"tif", Picture(19, 11, GFL_GREY, 32)}};
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
    std::mt19937 random(7);
    int loaded = 0, refused = 0;
    for (Good& good : goods)
    {
        const std::string source = (folder / (std::string("good.") + good.format)).string();
        // Quality 2 means something different per format: JPEG quality 20, PNG level 2 and LZW for
        // the TIFF, so the damage also reaches compressed data.
        good.image.Write(source, good.format, 2);
        const std::vector<uint8_t> bytes = ReadFile(source);
        for (int variant = 0; variant < 60; ++variant)
        {
            std::vector<uint8_t> broken = bytes;
            // The first 20 variants cut the file, from empty (0) up to 95 percent of its length
            // (19). The other 40 keep the length and overwrite 1 to 4 bytes.
            if (variant < 20)
                broken.resize(broken.size() * size_t(variant) / 20);
            else
                for (int k = 0; k < 1 + variant % 4; ++k)
                    broken[random() % broken.size()] = uint8_t(random());
            // PNG and TIFF data get the .jpg name too, which sends the reduced load down its JPEG
            // path with foreign content.
            const std::string path = (folder / "broken.jpg").string();
            WriteFile(path, broken);
            for (int way = 0; way < 3; ++way)
            {
                ZImage image;
                try
                {
                    if (way == 0)
                        image.ID_Read(path, variant % 2 == 1);
                    else if (way == 1)
                        image.ID_ReadReduced(path, false, 10, 7);
                    else
                        image.Read(path, GFL_RGBA);
                    ASSERT_GT(image.width(), 0);
                    ASSERT_GT(image.height(), 0);
                    ++loaded;
                }
                catch (const ZException& e)
                {
                    // A refused load must leave the image empty and carry the kit's message
                    // prefix; any other exception type would escape and fail the test.
                    EXPECT_FALSE(image.IsValid());
                    EXPECT_EQ(std::string(e.what()).rfind("Error GFL : ", 0), 0u) << e.what();
                    ++refused;
                }
            }
        }
    }
    // Both outcomes have to occur among the 3 * 60 * 3 = 540 loads; otherwise the damage would be
    // too mild or too harsh to test anything.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}
