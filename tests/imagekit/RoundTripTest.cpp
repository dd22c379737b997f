// Saving and loading back: lossless formats give the same bytes, JPEG stays
// within its error, TIFF records the asked compression, and a failed save
// leaves the previous file alone.
#include "FilePatches.h"
#include "KitTestSupport.h"

#include <csignal>
#include <tiffio.h>

#include <sys/resource.h>

using namespace kittest;

namespace
{
struct Lossless
{
    const char* format;
    GflBitmapType type;
    int bits;
    int compression;  // -1: default
};

std::string Name(const Lossless& c)
{
    return std::string(c.format) + "_type" + std::to_string(c.type) + "_bits" + std::to_string(c.bits) + "_c" +
           std::to_string(c.compression < 0 ? 99 : c.compression);
}

class LosslessRoundTrip : public ::testing::TestWithParam<Lossless>
{
};

TEST_P(LosslessRoundTrip, GivesTheSameBytesBack)
{
    const Lossless& c = GetParam();
    BitmapPtr original = NewPicture(c.type, 37, 23, c.bits);
    FillPattern(*original, true);
    const std::string path = (TempFolder() / ("picture." + std::string(c.format))).string();
    ASSERT_EQ(Save(path, *original, c.format, -1, c.compression), GFL_NO_ERROR);

    GflFileInformation info;
    BitmapPtr loaded = Load(path, GFL_LOAD_ORIGINAL_DEPTH, &info);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(SamePixels(*original, *loaded));
    EXPECT_EQ(loaded->BytesPerLine % 4, 0u);
    EXPECT_EQ(info.BitsPerComponent, c.bits);
    EXPECT_EQ(info.ComponentsPerPixel, original->ComponentsPerPixel);
    // Row padding is zero.
    const size_t used = size_t(loaded->Width) * loaded->BytesPerPixel;
    for (int y = 0; y < loaded->Height; ++y)
        for (size_t i = used; i < loaded->BytesPerLine; ++i)
            ASSERT_EQ(loaded->Data[size_t(y) * loaded->BytesPerLine + i], 0);
}

std::vector<Lossless> LosslessCases()
{
    std::vector<Lossless> cases;
    for (GflBitmapType type : {GFL_GREY, GFL_RGB, GFL_RGBA})
    {
        for (int bits : {8, 16})
            cases.push_back({"png", type, bits, -1});
        for (int bits : {8, 16, 32})
            for (int compression : {-1, 0, 1, 2, 4})
                cases.push_back({"tiff", type, bits, compression});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kit, LosslessRoundTrip, ::testing::ValuesIn(LosslessCases()),
                         [](const ::testing::TestParamInfo<Lossless>& i) { return Name(i.param); });

// The TIFF's own compression tag, read with libtiff: the kit's codes, not
// libtiff's numbers; codes the writer does not know (the default 6) store
// the picture uncompressed.
TEST(RoundTrip, TiffCompressionTagFollowsTheKitCode)
{
    const std::pair<int, int> cases[] = {{0, COMPRESSION_NONE},
                                         {1, COMPRESSION_PACKBITS},
                                         {2, COMPRESSION_LZW},
                                         {4, COMPRESSION_ADOBE_DEFLATE},
                                         {6, COMPRESSION_NONE},
                                         {3, COMPRESSION_NONE}};
    BitmapPtr picture = NewPicture(GFL_RGB, 20, 10, 16);
    FillPattern(*picture, false);
    const auto folder = TempFolder();
    EnableLzw(false);  // LZW stays available whatever callers set
    for (const auto& [kit, tiff] : cases)
    {
        const std::string path = (folder / ("c" + std::to_string(kit) + ".tif")).string();
        ASSERT_EQ(Save(path, *picture, "tiff", -1, kit), GFL_NO_ERROR);
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint16_t stored = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &stored);
        EXPECT_EQ(stored, tiff) << "kit code " << kit;
        TIFFClose(tif);

        GflFileInformation info;
        BitmapPtr back = Load(path, GFL_LOAD_ORIGINAL_DEPTH, &info);
        EXPECT_TRUE(back && SamePixels(*picture, *back));
    }
    EnableLzw(true);
}

TEST(RoundTrip, JpegStaysWithinItsErrorAndUsesTheQuality)
{
    const auto folder = TempFolder();
    struct Case
    {
        GflBitmapType type;
        int bits;
        GflBitmapType loaded;
    };
    // Alpha is dropped and deeper pictures are stored with 8 bits.
    const Case cases[] = {{GFL_GREY, 8, GFL_GREY},   {GFL_RGB, 8, GFL_RGB},   {GFL_RGBA, 8, GFL_RGB},
                          {GFL_RGB, 16, GFL_RGB},    {GFL_BGR, 8, GFL_RGB},   {GFL_GREY, 32, GFL_GREY}};
    for (const Case& c : cases)
    {
        BitmapPtr picture = NewPicture(c.type, 64, 48, c.bits);
        FillPattern(*picture, false);
        const std::string path = (folder / "q.jpg").string();
        ASSERT_EQ(Save(path, *picture, "jpeg", 90), GFL_NO_ERROR);
        BitmapPtr back = Load(path);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->Type, c.loaded);
        const imagekit::PixelLayout from = imagekit::LayoutOfType(c.type, c.bits);
        double total = 0, worst = 0;
        int n = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                for (int k = 0; k < back->ComponentsPerPixel; ++k)
                {
                    const int role = back->ComponentsPerPixel == 1 ? from.y : (k == 0 ? from.r : k == 1 ? from.g : from.b);
                    const double d = std::fabs(Sample(*back, x, y, k) - Sample(*picture, x, y, role)) * 255;
                    total += d;
                    worst = std::max(worst, d);
                    ++n;
                }
        EXPECT_LT(total / n, 1.5) << "type " << c.type << " bits " << c.bits;
        EXPECT_LT(worst, 10.0) << "type " << c.type << " bits " << c.bits;
    }

    // Quality q scales the tables by 200 - 2q (q >= 50) or 5000 / q percent.
    BitmapPtr picture = NewPicture(GFL_RGB, 64, 48, 8);
    FillPattern(*picture, false);
    const std::pair<int, int> steps[] = {{84, 5}, {70, 10}, {100, 1}, {25, 32}};
    for (const auto& [quality, step] : steps)
    {
        const std::string path = (folder / ("q" + std::to_string(quality) + ".jpg")).string();
        ASSERT_EQ(Save(path, *picture, "jpeg", quality), GFL_NO_ERROR);
        EXPECT_EQ(FirstLuminanceStep(ReadFile(path)), step) << "quality " << quality;
    }
    // The default save parameters give quality 70.
    const std::string path = (folder / "default.jpg").string();
    ASSERT_EQ(Save(path, *picture, "jpeg"), GFL_NO_ERROR);
    EXPECT_EQ(FirstLuminanceStep(ReadFile(path)), 10);
}

// Layouts other than grey, RGB and RGBA are stored in those: colour orders
// are put right, palettes expanded, float PNG stored as 16 bits.
TEST(RoundTrip, OtherLayoutsAreStoredInPlainOnes)
{
    const auto folder = TempFolder();
    BitmapPtr abgr = NewPicture(GFL_ABGR, 5, 4, 16);
    FillPattern(*abgr, true);
    ASSERT_EQ(Save((folder / "abgr.tif").string(), *abgr, "tiff"), GFL_NO_ERROR);
    BitmapPtr rgba = Load((folder / "abgr.tif").string(), GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->Type, GFL_RGBA);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(RawSample(*rgba, 3, 2, k), RawSample(*abgr, 3, 2, 3 - k));

    BitmapPtr palette = NewPicture(GFL_COLORS, 6, 2, 8);
    for (int i = 0; i < 256; ++i)
    {
        palette->ColorMap->Red[i] = uint8_t(i);
        palette->ColorMap->Green[i] = uint8_t(255 - i);
        palette->ColorMap->Blue[i] = uint8_t(i * 3);
    }
    for (int i = 0; i < 12; ++i)
        palette->Data[(i / 6) * palette->BytesPerLine + i % 6] = uint8_t(i * 20);
    ASSERT_EQ(Save((folder / "palette.png").string(), *palette, "png"), GFL_NO_ERROR);
    BitmapPtr rgb = Load((folder / "palette.png").string());
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->Type, GFL_RGB);
    EXPECT_EQ(RawSample(*rgb, 5, 1, 0), 220u);
    EXPECT_EQ(RawSample(*rgb, 5, 1, 1), 35u);
    EXPECT_EQ(RawSample(*rgb, 5, 1, 2), uint32_t((220 * 3) % 256));

    BitmapPtr floats = NewPicture(GFL_GREY, 3, 1, 32);
    const float values[3] = {-0.5f, 0.25f, 7.0f};
    std::memcpy(floats->Data, values, sizeof(values));
    ASSERT_EQ(Save((folder / "float.png").string(), *floats, "png"), GFL_NO_ERROR);
    BitmapPtr deep = Load((folder / "float.png").string(), GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->BitsPerComponent, 16);
    EXPECT_EQ(RawSample(*deep, 0, 0, 0), 0u);
    EXPECT_EQ(RawSample(*deep, 1, 0, 0), 16384u);
    EXPECT_EQ(RawSample(*deep, 2, 0, 0), 65535u);
}

// Resolutions come back in dots per inch: as saved, from dots a centimetre
// (JPEG) or a metre (PNG), and cut to the record's 65535 when the file holds
// more (65484 a centimetre, 2^31 - 1 a metre).
TEST(RoundTrip, ResolutionsAreReadInDotsPerInch)
{
    using filepatches::Put16;
    using filepatches::Put32;
    const auto folder = TempFolder();
    BitmapPtr picture = NewPicture(GFL_RGB, 8, 4, 8);
    FillPattern(*picture, false);
    picture->Xdpi = 300;
    picture->Ydpi = 200;
    const std::string jpeg = (folder / "r.jpg").string(), png = (folder / "r.png").string();
    ASSERT_EQ(Save(jpeg, *picture, "jpeg"), GFL_NO_ERROR);
    ASSERT_EQ(Save(png, *picture, "png"), GFL_NO_ERROR);
    const std::vector<uint8_t> jfif = ReadFile(jpeg), phys = ReadFile(png);
    // JFIF: the unit at 13, the densities at 14 and 16.
    ASSERT_EQ(std::string(jfif.begin() + 6, jfif.begin() + 10), "JFIF");
    const auto jpegOf = [&](int unit, uint32_t x, uint32_t y) {
        std::vector<uint8_t> b = jfif;
        b[13] = uint8_t(unit);
        Put16(b, 14, x, true);
        Put16(b, 16, y, true);
        return b;
    };
    // pHYs: the two densities, then the unit (1: metre), then the CRC.
    const size_t at = std::search(phys.begin(), phys.end(), "pHYs", "pHYs" + 4) - phys.begin();
    ASSERT_LT(at, phys.size());
    const auto pngOf = [&](uint32_t x, uint32_t y) {
        std::vector<uint8_t> b = phys;
        Put32(b, at + 4, x, true);
        Put32(b, at + 8, y, true);
        Put32(b, at + 13, uint32_t(crc32(0, b.data() + at, 13)), true);
        return b;
    };
    const struct
    {
        const char* what;
        const std::string& path;
        std::vector<uint8_t> bytes;
        int x, y;
    } cases[] = {
        {"JPEG as saved", jpeg, jfif, 300, 200},
        {"JPEG in dots a centimetre", jpeg, jpegOf(2, 118, 79), 300, 201},
        {"JPEG past the record", jpeg, jpegOf(2, 65484, 65535), 65535, 65535},
        {"PNG as saved", png, phys, 300, 200},
        {"PNG past the record", png, pngOf(0x7FFFFFFF, 2580000), 65535, 65532},
    };
    for (const auto& c : cases)
    {
        WriteFile(c.path, c.bytes);
        BitmapPtr b = Load(c.path);
        ASSERT_TRUE(b) << c.what;
        EXPECT_EQ(b->Xdpi, c.x) << c.what;
        EXPECT_EQ(b->Ydpi, c.y) << c.what;
    }
}

TEST(RoundTrip, LoadedRowsFollowTheAlignmentAsked)
{
    BitmapPtr picture = NewPicture(GFL_RGB, 5, 3, 8);
    FillPattern(*picture, true);
    const std::string path = (TempFolder() / "a.png").string();
    ASSERT_EQ(Save(path, *picture, "png"), GFL_NO_ERROR);
    for (const auto& [align, line] : {std::pair{1, 15u}, {4, 16u}, {8, 16u}, {32, 32u}})
    {
        GflLoadParams p = LoadParams();
        p.LinePadding = uint16_t(align);
        GflBitmap* raw = nullptr;
        ASSERT_EQ(LoadBitmap(path.c_str(), &raw, &p, nullptr), GFL_NO_ERROR);
        BitmapPtr b(raw);
        EXPECT_EQ(b->BytesPerLine, line) << align;
        EXPECT_EQ(b->LinePadding, align);
        EXPECT_TRUE(SamePixels(*picture, *b));
    }
}

// A save that fails halfway (here the file-size limit stops the writer)
// reports a code and leaves the earlier file whole, with nothing beside it.
TEST(RoundTrip, FailedSaveKeepsThePreviousFile)
{
    const auto folder = TempFolder();
    const std::string path = (folder / "kept.png").string();
    BitmapPtr small = NewPicture(GFL_GREY, 4, 4, 8);
    ASSERT_EQ(Save(path, *small, "png"), GFL_NO_ERROR);
    const std::vector<uint8_t> before = ReadFile(path);

    BitmapPtr big = NewPicture(GFL_RGB, 400, 300, 16);
    FillPattern(*big, true);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const GflError png = Save(path, *big, "png", -1, 0);
    const GflError tiff = Save(path, *big, "tiff");
    const GflError jpeg = Save(path, *big, "jpeg", 100);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(png, GFL_ERROR_FILE_WRITE);
    EXPECT_EQ(tiff, GFL_ERROR_FILE_WRITE);
    EXPECT_EQ(jpeg, GFL_ERROR_FILE_WRITE);
    EXPECT_EQ(ReadFile(path), before);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// The new file takes the place of the old one: same permissions, and a link
// keeps pointing at it.
TEST(RoundTrip, SaveReplacesTheFileBehindALink)
{
    namespace fs = std::filesystem;
    const auto folder = TempFolder();
    const fs::path target = folder / "target.png";
    const fs::path link = folder / "link.png";
    BitmapPtr first = NewPicture(GFL_GREY, 2, 2, 8);
    ASSERT_EQ(Save(target.string(), *first, "png"), GFL_NO_ERROR);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(target, link);

    BitmapPtr second = NewPicture(GFL_RGB, 3, 1, 8);
    FillPattern(*second, true);
    ASSERT_EQ(Save(link.string(), *second, "png"), GFL_NO_ERROR);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    BitmapPtr back = Load(target.string());
    ASSERT_TRUE(back);
    EXPECT_TRUE(SamePixels(*second, *back));
}

TEST(RoundTrip, SaveRefusesWhatItCannotWrite)
{
    const auto folder = TempFolder();
    BitmapPtr picture = NewPicture(GFL_RGB, 4, 4, 8);
    GflSaveParams p;
    DefaultSaveParams(&p);
    const std::string path = (folder / "x.png").string();
    // The default and unknown format indexes.
    EXPECT_EQ(SaveBitmap(path.c_str(), picture.get(), &p), GFL_ERROR_BAD_FORMAT_INDEX);
    p.FormatIndex = 99;
    EXPECT_EQ(SaveBitmap(path.c_str(), picture.get(), &p), GFL_ERROR_BAD_FORMAT_INDEX);
    p.FormatIndex = FormatIndexByName("png");
    EXPECT_EQ(SaveBitmap(nullptr, picture.get(), &p), GFL_ERROR_BAD_PARAMETERS);
    EXPECT_EQ(SaveBitmap(path.c_str(), nullptr, &p), GFL_ERROR_BAD_BITMAP);
    // Inconsistent records.
    GflBitmap broken = *picture;
    broken.BytesPerLine = 11;
    EXPECT_EQ(SaveBitmap(path.c_str(), &broken, &p), GFL_ERROR_BAD_BITMAP);
    broken = *picture;
    broken.Type = 0x0008;
    EXPECT_EQ(SaveBitmap(path.c_str(), &broken, &p), GFL_ERROR_BAD_BITMAP);
    broken = *picture;
    broken.BitsPerComponent = 12;
    EXPECT_EQ(SaveBitmap(path.c_str(), &broken, &p), GFL_ERROR_BAD_BITMAP);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A folder where the file should be, and a file where a folder should be.
    EXPECT_EQ(SaveBitmap(folder.string().c_str(), picture.get(), &p), GFL_ERROR_FILE_CREATE);
    WriteFile((folder / "plain").string(), {1, 2, 3});
    EXPECT_EQ(SaveBitmap((folder / "plain" / "x.png").string().c_str(), picture.get(), &p), GFL_ERROR_FILE_CREATE);
}
}  // namespace
