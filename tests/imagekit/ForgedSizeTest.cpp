// Forged sizes cost nothing: pictures made by other writers (cjpeg, tiffcp)
// with their declared size patched. Each is refused at once, by the data
// running out or by a size the file cannot hold, never after decoding or
// allocating for the declared size. An address-space limit on a child
// process catches a regression; the ctest timeout only ends a hang.
#include "ExrFiles.h"
#include "FilePatches.h"
#include "KitTestSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

using namespace kittest;
using namespace filepatches;

namespace
{
GflError Whole(const std::string& path)
{
    GflBitmap* b = nullptr;
    const GflError e = LoadBitmap(path.c_str(), &b, nullptr, nullptr);
    FreeBitmap(b);
    return e;
}

GflError Thumbnail(const std::string& path, int box)
{
    GflBitmap* b = nullptr;
    const GflError e = LoadThumbnail(path.c_str(), box, box, &b, nullptr, nullptr);
    FreeBitmap(b);
    return e;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Virtual memory of this process now, in bytes.
uint64_t VirtualBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmSize:")
        {
            uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        std::getline(status, key);
    }
    return 0;
}

// A load in a child process whose address space may grow by `extra` bytes
// at most (no limit under the address sanitizer); the load's code, or -1
// when the child dies.
int LoadWithin(const std::string& path, int box, uint32_t flags, uint64_t extra)
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (!kSanitized)
        {
            const rlimit limit{rlim_t(VirtualBytes() + extra), rlim_t(VirtualBytes() + extra)};
            setrlimit(RLIMIT_AS, &limit);
        }
        GflLoadParams params;
        DefaultLoadParams(&params);
        params.Flags |= flags;
        GflBitmap* b = nullptr;
        const GflError e = box > 0 ? LoadThumbnail(path.c_str(), box, box, &b, &params, nullptr)
                                   : LoadBitmap(path.c_str(), &b, &params, nullptr);
        FreeBitmap(b);
        _exit(e);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

// An uncompressed TIFF patched to 37838 x 18919 (a pixel block past 2^31
// bytes) with 64 bytes of data: too large for a record, as the PNG and JPEG
// readers answer; its thumbnail stops at the missing data.
TEST(ForgedSizes, HugeUncompressedTiffIsTooLargeForARecord)
{
    const auto folder = TempFolder();
    BitmapPtr picture = NewPicture(GFL_RGB, 4, 4, 8);
    FillPattern(*picture, false);
    const std::string path = (folder / "huge.tif").string();
    ASSERT_EQ(Save(path, *picture, "tiff", -1, GFL_NO_COMPRESSION), GFL_NO_ERROR);
    WriteFile(path, PatchTiffTag(PatchTiffTag(ReadFile(path), 256, 37838), 257, 18919));
    EXPECT_EQ(Whole(path), GFL_ERROR_NO_MEMORY);
    EXPECT_EQ(Thumbnail(path, 64), GFL_ERROR_FILE_READ);
}

// Pictures found by fuzzing with sizes, lengths and data windows the file
// cannot hold: each is answered from what the file holds, within 100 MB, by
// a whole load, a thumbnail and a thumbnail that may take an embedded one.
TEST(ForgedSizes, BrokenPicturesAreAnsweredWithinBoundedMemory)
{
    const struct
    {
        const char* name;
        int whole, thumbnail;
    } cases[] = {
        {"dng-libraw-unpack_thumb-heap-overflow.dng", GFL_ERROR_FILE_READ, GFL_ERROR_FILE_READ},
        {"exr-attribute-size-1.6GB.exr", GFL_ERROR_UNKNOWN_FORMAT, GFL_ERROR_UNKNOWN_FORMAT},
        {"exr-datawindow-1000053x29-slow.exr", GFL_ERROR_FILE_READ, GFL_ERROR_FILE_READ},
        {"exr-datawindow-16777207x29-3.6GB.exr", GFL_ERROR_FILE_READ, GFL_ERROR_FILE_READ},
        {"exr-preview-4294967295x4294967295-ubsan.exr", GFL_ERROR_UNKNOWN_FORMAT, GFL_ERROR_UNKNOWN_FORMAT},
        {"exr-tiles-9240608x32-1.8GB.exr", GFL_NO_ERROR, GFL_NO_ERROR},  // a 1 x 1 picture in a tile cut to it
        {"png-thumbnail-band-46341x46341-rgba8.png", GFL_ERROR_NO_MEMORY, GFL_ERROR_FILE_READ},
        {"png-thumbnail-band-65535x65535-greya8.png", GFL_ERROR_NO_MEMORY, GFL_ERROR_FILE_READ},
        {"tiff-thumbnail-band-46341x46341-greya8.tif", GFL_ERROR_NO_MEMORY, GFL_ERROR_FILE_READ},
        {"tiff-ubsan-endRow-overflow.tif", GFL_ERROR_NO_MEMORY, GFL_ERROR_FILE_READ},
    };
    for (const auto& c : cases)
    {
        const std::string path = DataFile("broken-pictures") + "/" + c.name;
        EXPECT_EQ(LoadWithin(path, 0, 0, 100u << 20), c.whole) << c.name;
        EXPECT_EQ(LoadWithin(path, 96, 0, 100u << 20), c.thumbnail) << c.name;
        EXPECT_EQ(LoadWithin(path, 96, GFL_LOAD_EMBEDDED_THUMBNAIL, 100u << 20), c.thumbnail) << c.name;
    }
}

// OpenEXR sizes its tile buffers from the tile description and its offset
// tables from the tiles of every level of every part: forged ones are
// answered within 100 MB, tiles larger than the window by cutting them to it.
TEST(ForgedSizes, ExrTileDescriptionsAreCheckedAgainstTheFile)
{
    using namespace exrfiles;
    const auto folder = TempFolder();
    const std::string large = (folder / "large.exr").string(), single = (folder / "single.exr").string(),
                      rip = (folder / "rip.exr").string(), parts = (folder / "parts.exr").string();
    WriteTiledExr(large, 24, 16, 64, 64, Imf::ONE_LEVEL, Imf::ROUND_DOWN);
    WriteTiledExr(single, 24, 16, 1, 1, Imf::ONE_LEVEL, Imf::ROUND_DOWN);
    WriteTiledExr(rip, 24, 16, 1, 1, Imf::RIPMAP_LEVELS, Imf::ROUND_UP);
    WritePartsExr(parts, {Part::kScanlines, Part::kTiles});
    struct Patch
    {
        const char* name;
        const char* type;
        int nth;      // of the attributes of that name and type
        size_t at;    // into the value
        uint32_t value;
        int bytes;    // 1 or 4
    };
    const struct
    {
        const char* what;
        const std::string& file;
        std::vector<Patch> patches;
        GflError code;
    } cases[] = {
        {"tiles of 2^31 - 1", large,
         {{"tiles", "tiledesc", 0, 0, 0x7FFFFFFF, 4}, {"tiles", "tiledesc", 0, 4, 0x7FFFFFFF, 4}}, GFL_NO_ERROR},
        {"a tile wider than an int", large, {{"tiles", "tiledesc", 0, 0, 0x80000000u, 4}}, GFL_ERROR_UNKNOWN_FORMAT},
        {"a tile of no height", large, {{"tiles", "tiledesc", 0, 4, 0, 4}}, GFL_ERROR_UNKNOWN_FORMAT},
        {"level mode 3", large, {{"tiles", "tiledesc", 0, 8, 3, 1}}, GFL_ERROR_UNKNOWN_FORMAT},
        {"rounding mode 2", large, {{"tiles", "tiledesc", 0, 8, 0x21, 1}}, GFL_ERROR_UNKNOWN_FORMAT},
        // Windows whose pixels PIZ could squeeze into the file (up to 2^16
        // to 1), in tiles of one pixel: offset tables of 648 MB and 4 GB.
        {"9000 x 9000 tiles", single,
         {{"compression", "compression", 0, 0, 4, 1}, {"dataWindow", "box2i", 0, 8, 8999, 4},
          {"dataWindow", "box2i", 0, 12, 8999, 4}},
         GFL_ERROR_FILE_READ},
        {"29 levels of a rip-map 2^28 wide", rip,
         {{"compression", "compression", 0, 0, 4, 1}, {"dataWindow", "box2i", 0, 8, (1u << 28) - 1, 4},
          {"dataWindow", "box2i", 0, 12, 0, 4}},
         GFL_ERROR_FILE_READ},
        {"the second part's tiles", parts,
         {{"tiles", "tiledesc", 0, 0, 1, 4}, {"tiles", "tiledesc", 0, 4, 1, 4}, {"dataWindow", "box2i", 1, 8, 39999, 4},
          {"dataWindow", "box2i", 1, 12, 39999, 4}},
         GFL_ERROR_FILE_READ},
        {"the chunk count of a part OpenEXR does not know", parts,
         {{"type", "string", 1, 9, 'x', 1}, {"chunkCount", "int", 1, 0, 0x7FFFFFFF, 4}}, GFL_ERROR_FILE_READ},
    };
    const std::string path = (folder / "forged.exr").string();
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = ReadFile(c.file);
        for (const Patch& p : c.patches)
        {
            const size_t at = AttributeValueAt(bytes, p.name, p.type, p.nth);
            ASSERT_GT(at, 0u) << c.what << ": " << p.name;
            if (p.bytes == 1)
                bytes[at + p.at] = uint8_t(p.value);
            else
                PutInt32(bytes, at + p.at, p.value);
        }
        WriteFile(path, bytes);
        EXPECT_EQ(LoadWithin(path, 0, 0, 100u << 20), c.code) << c.what;
        EXPECT_EQ(LoadWithin(path, 96, 0, 100u << 20), c.code) << c.what;
    }
}

// Data that ends before the picture does is refused in every JPEG coding,
// whatever the decoder warns: a raised height, and a cut file.
TEST(ForgedSizes, JpegDataEndingEarlyIsRefused)
{
    if (!HaveTool("cjpeg"))
        GTEST_SKIP() << "cjpeg is not installed";
    const auto folder = TempFolder();
    const std::string path = (folder / "forged.jpg").string();
    for (const std::string coding : {"", "-arithmetic", "-progressive"})
    {
        const std::vector<uint8_t> good = CjpegPicture(folder, 96, 64, coding);
        ASSERT_FALSE(good.empty()) << coding;
        WriteFile(path, good);
        ASSERT_EQ(Whole(path), GFL_NO_ERROR) << coding;
        ASSERT_EQ(Thumbnail(path, 40), GFL_NO_ERROR) << coding;

        WriteFile(path, PatchJpegSize(good, 96, 128));
        EXPECT_EQ(Whole(path), GFL_ERROR_FILE_READ) << coding << " doubled height";
        EXPECT_EQ(Thumbnail(path, 40), GFL_ERROR_FILE_READ) << coding << " doubled height";

        WriteFile(path, std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 2 / 3)));
        EXPECT_EQ(Whole(path), GFL_ERROR_FILE_READ) << coding << " cut";
        EXPECT_EQ(Thumbnail(path, 40), GFL_ERROR_FILE_READ) << coding << " cut";

        // Sizes far beyond the data: refused within the test's time limit.
        for (const uint32_t side : {8000u, 65500u})
        {
            WriteFile(path, PatchJpegSize(good, side, side));
            EXPECT_NE(Whole(path), GFL_NO_ERROR) << coding << " " << side;
            EXPECT_NE(Thumbnail(path, 256), GFL_NO_ERROR) << coding << " " << side;
        }
    }
}

// A flat picture of 30000 x 15000 compresses to little and still loads as a
// thumbnail: the checks above never refuse data that is all there.
TEST(ForgedSizes, AValidHighlyCompressedLargeJpegLoads)
{
    if (!HaveTool("cjpeg"))
        GTEST_SKIP() << "cjpeg is not installed";
    const auto folder = TempFolder();
    const std::string ppm = (folder / "flat.pgm").string(), jpg = (folder / "flat.jpg").string();
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P5 30000 15000 255\n";
        const std::string row(30000, char(90));
        for (int y = 0; y < 15000; ++y)
            out << row;
    }
    ASSERT_EQ(std::system(("cjpeg -optimize -outfile '" + jpg + "' '" + ppm + "'").c_str()), 0);
    std::filesystem::remove(ppm);
    GflBitmap* b = nullptr;
    ASSERT_EQ(LoadThumbnail(jpg.c_str(), 300, 300, &b, nullptr, nullptr), GFL_NO_ERROR);
    BitmapPtr thumb(b);
    EXPECT_EQ(thumb->Width, 300);
    EXPECT_EQ(thumb->Height, 150);
    EXPECT_EQ(thumb->Data[0], 90);
}

// An uncompressed strip TIFF (made by tiffcp, one strip) whose height is
// patched to 2^31 - 1: the data the file can hold decides at once, before
// any row or buffer, and the thumbnail stays within 100 MB.
TEST(ForgedSizes, TallUncompressedTiffIsRefusedBeforeDecoding)
{
    if (!HaveTool("tiffcp"))
        GTEST_SKIP() << "tiffcp is not installed";
    const auto folder = TempFolder();
    BitmapPtr picture = NewPicture(GFL_RGB, 64, 48, 8);
    FillPattern(*picture, false);
    const std::string source = (folder / "source.tif").string(), strip = (folder / "strip.tif").string();
    ASSERT_EQ(Save(source, *picture, "tiff", -1, GFL_NO_COMPRESSION), GFL_NO_ERROR);
    ASSERT_EQ(std::system(("tiffcp -c none -r 4294967295 '" + source + "' '" + strip + "'").c_str()), 0);
    const std::string path = (folder / "tall.tif").string();
    WriteFile(path, PatchTiffTag(ReadFile(strip), 257, 2147483647u));

    EXPECT_EQ(Whole(path), GFL_ERROR_FILE_READ);
    EXPECT_EQ(Thumbnail(path, 64), GFL_ERROR_FILE_READ);
    EXPECT_EQ(LoadWithin(path, 64, 0, 100u << 20), GFL_ERROR_FILE_READ);
    // The same file unpatched loads in the same child.
    EXPECT_EQ(LoadWithin(strip, 64, 0, 100u << 20), GFL_NO_ERROR);
}

// A thumbnail holds one band of source rows, not the picture: a 6000 x 4000
// RGB PNG (72 MB of pixels) reduces within 40 MB more address space.
TEST(ForgedSizes, ThumbnailsHoldOneBandOfRows)
{
    const auto folder = TempFolder();
    BitmapPtr big = NewPicture(GFL_RGB, 6000, 4000, 8);
    for (int y = 0; y < 4000; ++y)
        for (int x = 0; x < 6000; ++x)
        {
            uint8_t* p = big->Data + size_t(y) * big->BytesPerLine + size_t(x) * 3;
            p[0] = uint8_t(x / 24);
            p[1] = uint8_t(y / 16);
            p[2] = uint8_t((x ^ y) & 0x40);
        }
    const std::string path = (folder / "big.png").string();
    ASSERT_EQ(Save(path, *big, "png", -1, 1), GFL_NO_ERROR);
    big.reset();
    EXPECT_EQ(LoadWithin(path, 64, 0, 40u << 20), GFL_NO_ERROR);
}
