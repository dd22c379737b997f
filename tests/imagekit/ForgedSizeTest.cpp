// Forged sizes cost nothing: pictures made by other writers (cjpeg, tiffcp,
// libtiff) with their declared size patched or their data cut. Each is
// refused at once, by the data running out or by a size the file cannot
// hold, never after decoding or allocating for the declared size. An
// address-space limit on a child process catches a regression; the ctest
// timeout only ends a hang.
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

// A 400 x 400 page: white above row 40, a checkerboard of 20-pixel squares
// below, two black columns; 1 is black.
int Page(int x, int y)
{
    return (y >= 40 && (x / 20 + y / 20) % 2 == 0) || x == 5 || x == 394 ? 1 : 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// This process's memory now, in bytes: "VmSize:" the address space,
// "VmRSS:" the pages in memory, "VmHWM:" their most so far.
uint64_t MemoryBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
    {
        if (word == key)
        {
            uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        std::getline(status, word);
    }
    return 0;
}

struct ChildLoad
{
    int code;                 // the load's code, -1 when the child died
    uint64_t residentGrowth;  // bytes of memory the load touched, at its peak
};

// A load in a child process, whose address space may grow by addressLimit
// bytes at most when one is given (no limit under the address sanitizer).
ChildLoad LoadInChild(const std::string& path, int box, uint32_t flags, uint64_t addressLimit)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {-1, 0};
    const pid_t child = fork();
    if (child == 0)
    {
        const uint64_t resident = MemoryBytes("VmRSS:");
        if (!kSanitized && addressLimit > 0)
        {
            const rlim_t most = rlim_t(MemoryBytes("VmSize:") + addressLimit);
            const rlimit limit{most, most};
            setrlimit(RLIMIT_AS, &limit);
        }
        GflLoadParams params;
        DefaultLoadParams(&params);
        params.Flags |= flags;
        GflBitmap* b = nullptr;
        const GflError e = box > 0 ? LoadThumbnail(path.c_str(), box, box, &b, &params, nullptr)
                                   : LoadBitmap(path.c_str(), &b, &params, nullptr);
        FreeBitmap(b);
        const uint64_t peak = MemoryBytes("VmHWM:");
        const uint64_t growth = peak > resident ? peak - resident : 0;
        const ssize_t written = write(pipeEnds[1], &growth, sizeof(growth));
        _exit(written == ssize_t(sizeof(growth)) ? e : 255);
    }
    close(pipeEnds[1]);
    uint64_t growth = 0;
    const bool told = read(pipeEnds[0], &growth, sizeof(growth)) == ssize_t(sizeof(growth));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) && told ? WEXITSTATUS(status) : -1, growth};
}

// A load in a child process whose address space may grow by `extra` bytes
// at most (no limit under the address sanitizer); the load's code, or -1
// when the child dies.
int LoadWithin(const std::string& path, int box, uint32_t flags, uint64_t extra)
{
    return LoadInChild(path, box, flags, extra).code;
}
}  // namespace

// An uncompressed TIFF patched to 37838 x 18919 (a pixel block past 2^31
// bytes) with 64 bytes of data: too large for a record, as the PNG and JPEG
// readers answer, and so for a thumbnail, which takes no more rows than a
// record holds.
TEST(ForgedSizes, HugeUncompressedTiffIsTooLargeForARecord)
{
    const auto folder = TempFolder();
    BitmapPtr picture = NewPicture(GFL_RGB, 4, 4, 8);
    FillPattern(*picture, false);
    const std::string path = (folder / "huge.tif").string();
    ASSERT_EQ(Save(path, *picture, "tiff", -1, GFL_NO_COMPRESSION), GFL_NO_ERROR);
    WriteFile(path, PatchTiffTag(PatchTiffTag(ReadFile(path), 256, 37838), 257, 18919));
    EXPECT_EQ(Whole(path), GFL_ERROR_NO_MEMORY);
    EXPECT_EQ(Thumbnail(path, 64), GFL_ERROR_NO_MEMORY);
}

// A PNG chunk of the type, its data the given bytes, its CRC right.
std::vector<uint8_t> PngChunk(const char* type, const std::string& data)
{
    std::vector<uint8_t> c(12 + data.size());
    Put32(c, 0, uint32_t(data.size()), true);
    std::memcpy(c.data() + 4, type, 4);
    std::memcpy(c.data() + 8, data.data(), data.size());
    Put32(c, 8 + data.size(), uint32_t(crc32(0, c.data() + 4, uInt(4 + data.size()))), true);
    return c;
}

// Ancillary PNG chunks (text, ICC profile, EXIF, suggested palette, ...) that
// declare 1.5 GB in a file ending 16 bytes later, as fuzzing found them:
// refused at the file's end within 100 MB (libpng cleared a buffer of the
// declared size first), by the load and by the probe's thumbnail. The same
// chunks of a length the file holds cost the picture nothing: its pixels and
// resolution stay.
TEST(ForgedSizes, PngChunksOfForgedLengthCostNothing)
{
    const auto folder = TempFolder();
    BitmapPtr picture = NewPicture(GFL_RGB, 16, 8, 8);
    FillPattern(*picture, false);
    picture->Xdpi = picture->Ydpi = 300;
    const std::string good = (folder / "good.png").string(), path = (folder / "forged.png").string();
    ASSERT_EQ(Save(good, *picture, "png"), GFL_NO_ERROR);
    const std::vector<uint8_t> bytes = ReadFile(good);
    constexpr size_t kAfterHeader = 33;  // the signature and IHDR
    const auto head = bytes.begin() + kAfterHeader;
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "sPLT", "pCAL", "sCAL", "vpAg"})
    {
        std::vector<uint8_t> forged(bytes.begin(), head);
        const std::vector<uint8_t> chunk = PngChunk(type, std::string(16, 'a'));
        forged.insert(forged.end(), chunk.begin(), chunk.end() - 4);
        Put32(forged, kAfterHeader, 0x60000000u, true);
        WriteFile(path, forged);
        const uint32_t probeFlags = GFL_LOAD_METADATA | GFL_LOAD_EMBEDDED_THUMBNAIL;
        for (const auto& [box, flags] : {std::pair{0, 0u}, std::pair{96, probeFlags}})
        {
            const ChildLoad load = LoadInChild(path, box, flags, 0);
            EXPECT_EQ(load.code, GFL_ERROR_FILE_READ) << type << " box " << box;
            EXPECT_LT(load.residentGrowth, 100u << 20) << type << " box " << box;
        }

        std::vector<uint8_t> held(bytes.begin(), head);
        const std::vector<uint8_t> text = PngChunk(type, std::string("Comment\0", 8) + "a chunk the file holds");
        held.insert(held.end(), text.begin(), text.end());
        held.insert(held.end(), head, bytes.end());
        WriteFile(path, held);
        BitmapPtr loaded = Load(path);
        ASSERT_TRUE(loaded) << type;
        EXPECT_TRUE(SamePixels(*loaded, *picture)) << type;
        EXPECT_EQ(loaded->Xdpi, 300) << type;
        EXPECT_EQ(loaded->Ydpi, 300) << type;
    }
}

// Pictures found by fuzzing with sizes, lengths and data windows the file
// cannot hold: each is answered from what the file holds, within 100 MB, by
// a whole load, a thumbnail and a thumbnail that may take an embedded one
// (a picture too large for a record is too large for a thumbnail too).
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
        // A PIZ file forged 11000000 wide: more than PIZ packs in 33 KB.
        {"exr-piz-11000000x32-33KB.exr", GFL_ERROR_FILE_READ, GFL_ERROR_FILE_READ},
        {"exr-tiles-9240608x32-1.8GB.exr", GFL_NO_ERROR, GFL_NO_ERROR},  // a 1 x 1 picture in a tile cut to it
        // A ZIP file's window forged three times as wide: its chunks unpack short.
        {"exr-zip-window-3x-data.exr", GFL_ERROR_FILE_READ, GFL_ERROR_FILE_READ},
        {"png-thumbnail-band-46341x46341-rgba8.png", GFL_ERROR_NO_MEMORY, GFL_ERROR_NO_MEMORY},
        {"png-thumbnail-band-65535x65535-greya8.png", GFL_ERROR_NO_MEMORY, GFL_ERROR_NO_MEMORY},
        // A bilevel page whose CCITT G4 strip holds 4 bytes, and a G4
        // picture of 37 x (2^31 - 1) in 33 bytes: its band would pass the
        // thumbnail's bound at the first row.
        {"tiff-g4-400x400-strip-4B.tif", GFL_ERROR_FILE_READ, GFL_ERROR_FILE_READ},
        // JPEG strips: cut behind a harmless first warning; 97 pixels wide in
        // a picture forged 1048576 wide, whose 192 MB record alone passes the
        // 100 MB limit (which the address sanitizer goes without).
        {"tiff-jpeg-cut-after-stray-bytes.tif", GFL_ERROR_FILE_READ, GFL_ERROR_FILE_READ},
        {"tiff-jpeg-ycbcr-strip-97-wide-in-1048576.tif", kSanitized ? GFL_ERROR_FILE_READ : GFL_ERROR_NO_MEMORY,
         GFL_ERROR_FILE_READ},
        {"tiff-thumbnail-band-204B-2.5GB.tif", GFL_ERROR_NO_MEMORY, GFL_ERROR_NO_MEMORY},
        {"tiff-thumbnail-band-46341x46341-greya8.tif", GFL_ERROR_NO_MEMORY, GFL_ERROR_NO_MEMORY},
        {"tiff-ubsan-endRow-overflow.tif", GFL_ERROR_NO_MEMORY, GFL_ERROR_NO_MEMORY},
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
// patched to 2^31 - 1, its strip made to hold every row: too large for a
// record, and so for a thumbnail. Patched to 10 million rows (1.9 GB, which
// a record holds), the data the file can hold decides the thumbnail at
// once, before any row or buffer, within 100 MB.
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
    WriteFile(path, PatchTiffTag(PatchTiffTag(ReadFile(strip), 257, 2147483647u), 278, 0xFFFFFFFFu));

    EXPECT_EQ(Whole(path), GFL_ERROR_NO_MEMORY);
    EXPECT_EQ(Thumbnail(path, 64), GFL_ERROR_NO_MEMORY);
    WriteFile(path, PatchTiffTag(PatchTiffTag(ReadFile(strip), 257, 10000000u), 278, 0xFFFFFFFFu));
    EXPECT_EQ(Thumbnail(path, 64), GFL_ERROR_FILE_READ);
    EXPECT_EQ(LoadWithin(path, 64, 0, 100u << 20), GFL_ERROR_FILE_READ);
    // The same file unpatched loads in the same child.
    EXPECT_EQ(LoadWithin(strip, 64, 0, 100u << 20), GFL_NO_ERROR);
}

// TIFF data that ends inside a strip or tile is refused in every coding,
// whatever the codec says of it (CCITT fax and JPEG only warn, and make up
// the rows): by the whole load, the probe's thumbnail and a reduced load.
// The complete pictures, made by libtiff, load; lossless ones pixel-exact.
TEST(ForgedSizes, TiffDataEndingEarlyIsRefused)
{
    const auto folder = TempFolder();
    const std::string good = (folder / "good.tif").string(), cut = (folder / "cut.tif").string();
    const struct
    {
        const char* name;
        uint16_t compression;
        uint32_t g3Options, tile;
        uint32_t kept;  // bytes of data left, 0 for half
    } cases[] = {
        {"G4, 4 bytes", COMPRESSION_CCITTFAX4, 0, 0, 4},
        {"G4, half", COMPRESSION_CCITTFAX4, 0, 0, 0},
        {"G4 tile, half", COMPRESSION_CCITTFAX4, 0, 400, 0},
        {"G3 1D, 4 bytes", COMPRESSION_CCITTFAX3, 0, 0, 4},
        {"G3 2D, half", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, 0, 0},
        {"LZW, half", COMPRESSION_LZW, 0, 0, 0},
        {"Deflate, half", COMPRESSION_ADOBE_DEFLATE, 0, 0, 0},
        {"JPEG, half", COMPRESSION_JPEG, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool fax = c.compression == COMPRESSION_CCITTFAX3 || c.compression == COMPRESSION_CCITTFAX4;
        // Grey pictures: a smooth ramp with some texture.
        auto sample = [&](int x, int y) { return fax ? Page(x, y) : (x / 2 + y / 3 + (x * y) % 7) % 256; };
        const std::vector<uint8_t> bytes = LibtiffPicture(good, 400, 400, c.compression, sample, c.tile, c.g3Options);
        ASSERT_FALSE(bytes.empty());
        GflBitmap* loaded = nullptr;
        ASSERT_EQ(LoadBitmap(good.c_str(), &loaded, nullptr, nullptr), GFL_NO_ERROR);
        BitmapPtr picture(loaded);
        for (int y = 0; y < 400 && c.compression != COMPRESSION_JPEG; ++y)
            for (int x = 0; x < 400; ++x)
                ASSERT_EQ(RawSample(*picture, x, y, 0), uint32_t(fax ? 255 - 255 * sample(x, y) : sample(x, y)))
                    << x << "," << y;
        ASSERT_EQ(ProbeThumbnail(good), GFL_NO_ERROR);
        ASSERT_EQ(Thumbnail(good, 200), GFL_NO_ERROR);

        const uint32_t kept = c.kept ? c.kept : uint32_t(FirstStripBytes(good) / 2);
        WriteFile(cut, PatchTiffTag(bytes, c.tile ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, kept));
        EXPECT_EQ(Whole(cut), GFL_ERROR_FILE_READ);
        EXPECT_EQ(ProbeThumbnail(cut), GFL_ERROR_FILE_READ);
        EXPECT_EQ(Thumbnail(cut, 200), GFL_ERROR_FILE_READ);
    }
}

// A G4 picture made by libtiff, its height patched to 2^31 - 1: too large
// for a record. Its thumbnail would shrink the height more than the
// resampler counts (2^24 times): a size refused at the first row, never a
// parameter error, within 100 MB.
TEST(ForgedSizes, TallFaxTiffIsRefused)
{
    const auto folder = TempFolder();
    const std::string source = (folder / "source.tif").string(), path = (folder / "tall.tif").string();
    for (const int width : {1, 37})
    {
        SCOPED_TRACE(width);
        const GflError thumbnail = GFL_ERROR_NO_MEMORY;
        const std::vector<uint8_t> bytes =
            LibtiffPicture(source, width, 64, COMPRESSION_CCITTFAX4, [](int x, int y) { return (x + y) % 3 == 0; });
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(Whole(source), GFL_NO_ERROR);
        WriteFile(path, PatchTiffTag(PatchTiffTag(bytes, TIFFTAG_IMAGELENGTH, 2147483647u), TIFFTAG_ROWSPERSTRIP,
                                     0xFFFFFFFFu));
        EXPECT_EQ(Whole(path), GFL_ERROR_NO_MEMORY);
        EXPECT_EQ(Thumbnail(path, 96), thumbnail);
        EXPECT_EQ(ProbeThumbnail(path), thumbnail);
        EXPECT_EQ(LoadWithin(path, 96, 0, 100u << 20), thumbnail);
    }
}

// One-tile pictures made by libtiff (G4, Deflate), their picture and tile
// sizes patched from 400 to 8000 (the tile and its row of 64 MB each, below
// the thumbnail's bound on what a reader holds): the tile's buffers cost only
// what its data fills, and the data ends rows too early (the G4 coder's
// end-of-block code, Deflate's end of stream), so the load and the thumbnail
// are refused at once, the thumbnail within 100 MB.
TEST(ForgedSizes, TiledTiffOfForgedSizeIsRefusedByItsData)
{
    const auto folder = TempFolder();
    const std::string source = (folder / "source.tif").string(), path = (folder / "forged.tif").string();
    for (const uint16_t compression : {COMPRESSION_CCITTFAX4, COMPRESSION_ADOBE_DEFLATE})
    {
        SCOPED_TRACE(compression);
        std::vector<uint8_t> bytes =
            LibtiffPicture(source, 400, 400, compression, [](int x, int y) { return (x + y) % 3 == 0; }, 400);
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(Whole(source), GFL_NO_ERROR);
        for (const uint16_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH})
            bytes = PatchTiffTag(bytes, tag, 8000);
        WriteFile(path, bytes);
        EXPECT_EQ(Whole(path), GFL_ERROR_FILE_READ);
        // The tile's buffers are reserved for the declared size: the pages
        // touched count, not the address space.
        const ChildLoad thumbnail = LoadInChild(path, 96, 0, 0);
        EXPECT_EQ(thumbnail.code, GFL_ERROR_FILE_READ);
        if (!kSanitized)
        {
            EXPECT_LT(thumbnail.residentGrowth, 100u << 20);
        }
    }
}

// What a thumbnail's reader sizes from the header and decodes before its
// first row stays below kMaxThumbnailWorkBytes: a white G4 page of
// 1048576 x 16383 in separate planes (a strip of its plane holds 2 GB) and
// one of 60000 x 32768 in one tile (its row of tiles 2 GB), a PackBits Lab
// TIFF patched to 20000 x 20000 in one strip (which libtiff's RGBA reader
// decodes whole, 1.2 GB), an interlaced PNG patched to 16384 x 16384 RGBA
// (1 GB of rows held for its passes): each thumbnail is refused before
// anything is decoded, within 100 MB, plain or as the probe asks it. A
// progressive JPEG patched to 16000 x 16000 may reserve its coefficients
// (768 MB) as a whole load does, but touches only what its scans fill: it is
// refused when its data ends, within 100 MB too. A white G4 page of
// 1048576 x 16383 in strips of 16 rows (13 KB, each strip small) holds rows
// that no record could: refused at once, where reducing its 17 billion
// pixels took 95 s.
TEST(ForgedSizes, ThumbnailReadersBoundWhatTheyHoldBeforeTheFirstRow)
{
    const auto folder = TempFolder();
    const std::string page = (folder / "page.tif").string();
    {
        TIFF* tif = TIFFOpen(page.c_str(), "w");
        ASSERT_TRUE(tif);
        constexpr uint32_t kWidth = 1048576, kHeight = 16383;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_CCITTFAX4));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16u);
        std::vector<uint8_t> white(kWidth / 8);
        for (uint32_t y = 0; y < kHeight; ++y)
            ASSERT_GE(TIFFWriteScanline(tif, white.data(), y, 0), 0);
        TIFFClose(tif);
    }
    std::vector<std::string> paths = {DataFile("broken-pictures") + "/tiff-g4-1048576x16383-separate-2186B.tif",
                                      DataFile("broken-pictures") + "/tiff-g4-60000x32768-one-tile-4234B.tif"};
    std::vector<uint8_t> lab = ReadFile(DataFile("lab.tif"));
    for (const uint16_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP})
        lab = PatchTiffTag(lab, tag, 20000);
    paths.push_back((folder / "lab.tif").string());
    WriteFile(paths.back(), lab);
    paths.push_back(page);
    BitmapPtr picture = NewPicture(GFL_RGBA, 16, 8, 8);
    FillPattern(*picture, false);
    const std::string png = (folder / "interlaced.png").string();
    ASSERT_EQ(Save(png, *picture, "png"), GFL_NO_ERROR);
    std::vector<uint8_t> bytes = ReadFile(png);
    bytes[28] = 1;  // Adam7
    WriteFile(png, PatchPngSize(bytes, 16384, 16384));
    paths.push_back(png);
    std::string jpg;
    if (HaveTool("cjpeg"))
    {
        jpg = (folder / "progressive.jpg").string();
        WriteFile(jpg, PatchJpegSize(CjpegPicture(folder, 96, 64, "-progressive"), 16000, 16000));
        paths.push_back(jpg);
    }
    for (const std::string& path : paths)
        for (const uint32_t flags : {0u, GFL_LOAD_METADATA | GFL_LOAD_EMBEDDED_THUMBNAIL})
        {
            const ChildLoad load = LoadInChild(path, 96, flags, 0);
            EXPECT_EQ(load.code, path == jpg ? GFL_ERROR_FILE_READ : GFL_ERROR_NO_MEMORY) << path;
            EXPECT_LT(load.residentGrowth, 100u << 20) << path;
        }
}

// A thumbnail holds a row of sums, never the picture nor a band of its rows:
// a 6000 x 4000 RGB PNG (72 MB of pixels) reduces within 40 MB more address
// space; a 100000 x 5000 RGB Deflate TIFF in strips of 16 rows, which loads
// whole (1.44 GB), within 100 MB (its band of source rows once passed 256 MB
// and was refused).
TEST(ForgedSizes, ThumbnailsHoldARowOfSums)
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

    // Every strip holds the same 16 rows (a ramp across, bands down), so one
    // strip is compressed once and written 313 times.
    constexpr uint32_t kWidth = 100000, kHeight = 5000, kStripRows = 16;
    const std::string strip = (folder / "strip.tif").string(), wide = (folder / "wide.tif").string();
    std::vector<uint8_t> rows(size_t(kWidth) * 3 * kStripRows);
    for (uint32_t y = 0; y < kStripRows; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            uint8_t* p = rows.data() + (size_t(y) * kWidth + x) * 3;
            p[0] = uint8_t(x / 400);
            p[1] = uint8_t(y < kStripRows / 2 ? 40 : 80);
            p[2] = 128;
        }
    auto open = [&](const std::string& name, uint32_t height) {
        TIFF* tif = TIFFOpen(name.c_str(), "w");
        if (!tif)
            return tif;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kStripRows);
        return tif;
    };
    TIFF* one = open(strip, kStripRows);
    ASSERT_TRUE(one);
    ASSERT_GE(TIFFWriteEncodedStrip(one, 0, rows.data(), tmsize_t(rows.size())), 0);
    TIFFClose(one);
    one = TIFFOpen(strip.c_str(), "r");
    ASSERT_TRUE(one);
    std::vector<uint8_t> coded(size_t(TIFFGetStrileByteCount(one, 0)));
    ASSERT_EQ(TIFFReadRawStrip(one, 0, coded.data(), tmsize_t(coded.size())), tmsize_t(coded.size()));
    TIFFClose(one);
    TIFF* tif = open(wide, kHeight);
    ASSERT_TRUE(tif);
    for (uint32_t s = 0; s < (kHeight + kStripRows - 1) / kStripRows; ++s)
        ASSERT_GE(TIFFWriteRawStrip(tif, s, coded.data(), tmsize_t(coded.size())), 0) << s;
    TIFFClose(tif);
    const ChildLoad load = LoadInChild(wide, 96, 0, 100u << 20);
    EXPECT_EQ(load.code, GFL_NO_ERROR);
    EXPECT_LT(load.residentGrowth, 100u << 20);
}
