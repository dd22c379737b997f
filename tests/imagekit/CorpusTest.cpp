// Broken pictures: truncated, bit-flipped and size-patched JPEG, PNG and TIFF
// files made from good ones. Every load returns a code or a sound record;
// none crashes, reads out of bounds or leaks (the sanitizer build runs this).
#include "FilePatches.h"
#include "FuzzFindings.h"
#include "KitTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace kittest;
using namespace filepatches;

namespace
{
struct Source
{
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Saved(const GflBitmap& b, const char* format, int compression = -1)
{
    const std::string path = (TempFolder() / (std::string("good.") + format)).string();
    EXPECT_EQ(Save(path, b, format, 85, compression), GFL_NO_ERROR);
    return ReadFile(path);
}

std::vector<Source> GoodFiles()
{
    std::vector<Source> sources;
    BitmapPtr rgb = NewPicture(GFL_RGB, 48, 32, 8);
    FillPattern(*rgb, false);
    BitmapPtr rgba16 = NewPicture(GFL_RGBA, 21, 13, 16);
    FillPattern(*rgba16, true);
    BitmapPtr greyFloat = NewPicture(GFL_GREY, 19, 11, 32);
    FillPattern(*greyFloat, true);
    BitmapPtr grey = NewPicture(GFL_GREY, 33, 17, 8);
    FillPattern(*grey, false);

    sources.push_back({"rgb.jpg", Saved(*rgb, "jpeg")});
    sources.push_back({"grey.jpg", Saved(*grey, "jpeg")});
    sources.push_back({"rgb.png", Saved(*rgb, "png")});
    sources.push_back({"rgba16.png", Saved(*rgba16, "png")});
    sources.push_back({"rgb.tif", Saved(*rgb, "tiff", GFL_NO_COMPRESSION)});
    sources.push_back({"rgba16-lzw.tif", Saved(*rgba16, "tiff", GFL_LZW)});
    sources.push_back({"float-zip.tif", Saved(*greyFloat, "tiff", GFL_ZIP)});
    // CCITT fax strips and a fax tile, made by libtiff: decoders that meet
    // the end of their data with a warning only.
    const struct
    {
        const char* name;
        uint16_t compression;
        uint32_t tile, g3Options;
    } faxes[] = {{"g4.tif", COMPRESSION_CCITTFAX4, 0, 0},
                 {"g4tiled.tif", COMPRESSION_CCITTFAX4, 32, 0},
                 {"g3-2d.tif", COMPRESSION_CCITTFAX3, 0, GROUP3OPT_2DENCODING}};
    for (const auto& fax : faxes)
        sources.push_back({fax.name, LibtiffPicture((TempFolder() / fax.name).string(), 45, 37, fax.compression,
                                                    [](int x, int y) { return (x / 4 + y / 3) % 3 == 0; },
                                                    fax.tile, fax.g3Options)});
    for (const char* fixture : {"progressive.jpg", "cmyk.jpg", "palette4.png", "greyalpha.png", "grey16.png",
                                "floatgreytiled.tif", "rgba8separate.tif", "ycbcrjpeg.tif", "bilevel.tif",
                                "lab.tif", "cmyk8.tif", "tiff-jpeg-intact.tif"})
        sources.push_back({fixture, ReadFile(DataFile(fixture))});
    return sources;
}

// Blocks from the kit's hooks come filled with a byte that changes between
// loads, so a pixel the decoder leaves unwritten shows as a difference.
// Blocks of 1 GB or more are refused, as memory running out: the corpus holds
// valid pictures of 2 GB (a white G4 page of 60000 x 32768 in 4 KB) whose
// whole load would only cost time here.
uint8_t g_fill = 0;
void* FillingMalloc(size_t size, const char*)
{
    if (size >= size_t(1) << 30)
        return nullptr;
    void* p = std::malloc(size ? size : 1);
    if (p)  // the corpus pictures are small; blocks of forged sizes stay untouched
        std::memset(p, g_fill, std::min<size_t>(size, 1 << 22));
    return p;
}
void* PlainRealloc(void* p, size_t size)
{
    return std::realloc(p, size ? size : 1);
}
void PlainFree(void* p, const char*)
{
    std::free(p);
}

struct FillingHooks
{
    FillingHooks() { EXPECT_EQ(InitLibrary(FillingMalloc, PlainRealloc, PlainFree, nullptr), GFL_NO_ERROR); }
    ~FillingHooks() { InitLibrary(nullptr, nullptr, nullptr, nullptr); }
};

uint64_t Checksum(const GflBitmap& b)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size_t(b.BytesPerLine) * b.Height; ++i)
        h = (h ^ b.Data[i]) * 1099511628211ull;
    return h;
}

// Loads the file both ways. A record, when one comes back, must be whole
// (consistent fields) and fully written: a second load over blocks filled
// with another byte succeeds too and gives the same fields and checksum.
void LoadBothWays(const std::string& path, const std::string& what, int variant)
{
    FillingHooks hooks;
    auto load = [&](bool thumbnail, GflBitmap** b) {
        GflFileInformation info;
        GflError code;
        if (thumbnail)
        {
            GflLoadParams probe = LoadParams(0x6430);
            probe.ColorModel = GFL_RGBA;
            code = LoadThumbnail(path.c_str(), 16, 12, b, &probe, &info);
        }
        else
        {
            const GflLoadParams p = LoadParams(variant % 2 ? GFL_LOAD_ORIGINAL_DEPTH : 0);
            code = LoadBitmap(path.c_str(), b, &p, &info);
        }
        FreeFileInformation(&info);
        return code;
    };
    for (const bool thumbnail : {false, true})
    {
        const char* call = thumbnail ? "LoadThumbnail" : "LoadBitmap";
        GflBitmap* first = nullptr;
        GflBitmap* second = nullptr;
        g_fill = 0xA5;
        const GflError code = load(thumbnail, &first);
        BitmapPtr owner1(first);
        if (code != GFL_NO_ERROR)
        {
            ASSERT_EQ(first, nullptr) << what << " " << call;
            continue;
        }
        g_fill = 0x5A;
        const GflError again = load(thumbnail, &second);
        BitmapPtr owner2(second);
        ASSERT_EQ(again, GFL_NO_ERROR) << what << " " << call;
        ASSERT_NE(first, nullptr) << what << " " << call;
        ASSERT_EQ(imagekit::CheckBitmap(first), GFL_NO_ERROR) << what << " " << call;
        if (thumbnail)
        {
            EXPECT_LE(first->Width, 16) << what;
            EXPECT_LE(first->Height, 12) << what;
        }
        ASSERT_EQ(first->Width, second->Width) << what << " " << call;
        ASSERT_EQ(first->Height, second->Height) << what << " " << call;
        ASSERT_EQ(first->BytesPerLine, second->BytesPerLine) << what << " " << call;
        ASSERT_EQ(Checksum(*first), Checksum(*second)) << what << " " << call << ": pixels left unwritten";
    }
}

TEST(Corpus, TruncatedFiles)
{
    const auto folder = TempFolder();
    const std::string path = (folder / "cut").string();
    for (const Source& s : GoodFiles())
    {
        std::vector<size_t> lengths;
        for (size_t k = 0; k < 24; ++k)
            lengths.push_back(s.bytes.size() * k / 24);
        for (size_t back : {1, 2, 3, 5, 9})
            lengths.push_back(s.bytes.size() - back);
        int variant = 0;
        for (size_t length : lengths)
        {
            WriteFile(path, std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + std::ptrdiff_t(length)));
            LoadBothWays(path, s.name + " cut at " + std::to_string(length), variant++);
        }
    }
}

TEST(Corpus, BitFlippedFiles)
{
    const auto folder = TempFolder();
    const std::string path = (folder / "flipped").string();
    std::mt19937 random(20240611);
    for (const Source& s : GoodFiles())
    {
        for (int round = 0; round < 160; ++round)
        {
            std::vector<uint8_t> bytes = s.bytes;
            // Mostly single bits; every fourth round a few random bytes,
            // favouring the headers where sizes and offsets live.
            const int changes = round % 4 == 3 ? 6 : 1;
            for (int i = 0; i < changes; ++i)
            {
                const size_t span = round % 2 ? std::min<size_t>(bytes.size(), 200) : bytes.size();
                const size_t at = random() % span;
                if (changes == 1)
                    bytes[at] ^= uint8_t(1u << (random() % 8));
                else
                    bytes[at] = uint8_t(random());
            }
            WriteFile(path, bytes);
            LoadBothWays(path, s.name + " round " + std::to_string(round), round);
        }
    }
}

GflError FullLoad(const std::string& path)
{
    GflBitmap* b = nullptr;
    const GflError e = LoadBitmap(path.c_str(), &b, nullptr, nullptr);
    FreeBitmap(b);
    return e;
}

TEST(Corpus, SizePatchedFiles)
{
    const auto folder = TempFolder();
    const std::string path = (folder / "patched").string();
    int variant = 0;
    for (const Source& s : GoodFiles())
    {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> patched;
        const std::string ext = s.name.substr(s.name.rfind('.') + 1);
        if (ext == "jpg")
        {
            // Larger than any record may be: refused before any decoding.
            WriteFile(path, PatchJpegSize(s.bytes, 65500, 65500));
            EXPECT_EQ(FullLoad(path), GFL_ERROR_NO_MEMORY) << s.name;
            for (auto [w, h] : {std::pair{65500u, 65500u}, {0u, 32u}, {48u, 0u}, {1u, 1u}, {96u, 32u}, {48u, 64u},
                                {65535u, 1u}})
                patched.push_back({std::to_string(w) + "x" + std::to_string(h), PatchJpegSize(s.bytes, w, h)});
        }
        else if (ext == "png")
        {
            WriteFile(path, PatchPngSize(s.bytes, 50000, 50000));
            EXPECT_EQ(FullLoad(path), GFL_ERROR_NO_MEMORY) << s.name;
            for (auto [w, h] : {std::pair{40000u, 40000u}, {0u, 8u}, {8u, 0u}, {1u, 1u}, {49u, 32u}, {48u, 64u},
                                {0x7FFFFFFFu, 1u}, {1000000u, 3u}})
                patched.push_back({std::to_string(w) + "x" + std::to_string(h), PatchPngSize(s.bytes, w, h)});
        }
        else
        {
            WriteFile(path, PatchTiffTag(PatchTiffTag(s.bytes, 256, 60000), 257, 60000));
            // libtiff itself refuses a tiled file whose tile count no longer
            // fits; the others are too large for a record.
            const bool tiled = s.name.find("tiled") != std::string::npos;
            EXPECT_EQ(FullLoad(path), tiled ? GFL_ERROR_FILE_READ : GFL_ERROR_NO_MEMORY) << s.name;
            const std::pair<uint16_t, uint32_t> tags[] = {
                {256, 60000}, {257, 60000}, {256, 0},  {257, 0},   {256, 1},     {257, 1},    {256, 1000},
                {257, 1000},  {258, 3},     {258, 12}, {258, 64},  {258, 0},     {277, 5},    {277, 0},
                {277, 2},     {278, 0},     {278, 1},  {322, 7},   {323, 100000}, {322, 0},   {262, 2},
                {262, 3},     {262, 5},     {262, 8},  {284, 2},   {339, 3},     {339, 2},    {279, 1},
                {273, 0xFFFFFF00u}, {325, 0}, {259, 5}, {259, 7},  {259, 32773}, {317, 3}};
            for (auto [tag, value] : tags)
                patched.push_back({"tag " + std::to_string(tag) + "=" + std::to_string(value),
                                   PatchTiffTag(s.bytes, tag, value)});
        }
        for (const auto& [label, bytes] : patched)
        {
            WriteFile(path, bytes);
            LoadBothWays(path, s.name + " " + label, variant++);
        }
    }
}

// Loads and thumbnails, with and without the embedded thumbnail, to a code
// or a sound record.
void CheckBrokenPicture(const std::string& path, const std::string& name)
{
    LoadBothWays(path, name, 0);
    LoadBothWays(path, name, 1);
    for (const uint32_t flags : {0x6430u, 0x4430u})
    {
        GflLoadParams params = LoadParams(flags);
        params.ColorModel = GFL_RGBA;
        GflBitmap* b = nullptr;
        const GflError e = LoadThumbnail(path.c_str(), 96, 96, &b, &params, nullptr);
        BitmapPtr owner(b);
        if (e == GFL_NO_ERROR)
            EXPECT_EQ(imagekit::CheckBitmap(b), GFL_NO_ERROR) << name;
        else
            EXPECT_EQ(b, nullptr) << name;
    }
}

// Pictures found by fuzzing that once overran a buffer in a library, made it
// allocate gigabytes for a forged size, or overflowed a row count.
TEST(Corpus, BrokenPictureFiles)
{
    const std::filesystem::path folder = DataFile("broken-pictures");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        CheckBrokenPicture(entry.path().string(), entry.path().filename().string());
        ++files;
    }
    EXPECT_GE(files, 8);
}

// The picture findings of the fuzz targets (scripts/fuzz.sh).
TEST(Corpus, FuzzFindings)
{
    const std::vector<std::string> findings = fuzzfindings::PictureFiles();
    ASSERT_FALSE(findings.empty()) << "no picture findings in " << fuzzfindings::FuzzFolder();
    for (const std::string& path : findings)
        CheckBrokenPicture(path, std::filesystem::path(path).filename().string());
}
}  // namespace
