// The picture description: the probe's accept/refuse rules and what it
// fills, the high-resolution thumbnail, and ToQImage.
#include "ExifTestSupport.h"
#include "ImageFilesTestSupport.h"

#include "imagefiles/ImageDef.h"
#include "ZImage/ZImage.h"

#include <QObject>

#include <memory>

using namespace filestest;

namespace
{
// Most tests write a small picture into the scratch folder, pass it to Probe and check the
// description that comes back, which the test then owns. The database folder is set once for the
// suite, ahead of the first probe, because probing loads the camera and lens tables. The
// high-resolution thumbnail is tested both as the placeholder a probe leaves and as the reduced
// copy made by SetHighResThumbnail. The ToQImage tests need no files and convert bitmaps built in
// memory by Pattern.
class ImageDefTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { imagefiles::SetDatabaseFolderForTests(QStringLiteral(IMAGEFILES_RESOURCES)); }

    std::unique_ptr<ImageDef> Probe(const std::string& path)
    {
        // Starts non-null on purpose: a refusal has to set the pointer to null itself, or the
        // comparison below fails.
        ImageDef* d = reinterpret_cast<ImageDef*>(1);
        const bool ok = ImageDef::IsAPicture(Q(path), &d);
        EXPECT_EQ(ok, d != nullptr) << path;
        return std::unique_ptr<ImageDef>(d);
    }
    std::string dir = TempFolder().string();
};

TEST_F(ImageDefTest, NewDescriptionIsEmpty)
{
    ImageDef d;
    EXPECT_TRUE(d.FileName().isEmpty());
    EXPECT_EQ(d.nCols() + d.nRows() + d.nBands() + d.nDepth(), 0);
    EXPECT_FALSE(d.HasExif() || d.HasICC() || d.IsRaw() || d.HasBracket() || d.HasThumbnailHighRes());
    EXPECT_EQ(d.GetModel(), LensRectilinear);
    EXPECT_TRUE(d.GetThumbnail().isNull());
    EXPECT_EQ(d.HighResThumbnail(), nullptr);
    const ShootingInformation s = d.GetShootingInformation();
    EXPECT_EQ(s.cropFactor, 0);
    EXPECT_EQ(s.date, 0);

    // This cast asks Qt's run-time type data and gives null if the class does not declare the
    // interface there, even when the static cast compiles. Both casts have to arrive at the same
    // address.
    QObject* o = &d;
    ZIImage* i = qobject_cast<ZIImage*>(o);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(static_cast<ZIImage*>(&d), i);
    EXPECT_EQ(qobject_cast<ImageDef*>(o), &d);
}

TEST_F(ImageDefTest, RefusedEndingsAreNotOpened)
{
    const std::string jpeg = dir + "/a.jpg";
    WriteSolid(jpeg, 64, 32, GFL_RGB, 8, "jpeg", 200, 100, 50);
    // Shows that the bytes are acceptable under a .jpg name, so the refusals of the copies below
    // can only come from their endings. The mixed case in the names checks that case is ignored.
    ASSERT_TRUE(Probe(jpeg));
    for (const char* name : {"a.PsB", "b.psd", "c.Thm", "d.PSD"})
    {
        const std::string copy = dir + "/" + name;
        WriteFile(copy, ReadFile(jpeg));
        EXPECT_FALSE(Probe(copy)) << name;
    }
}

TEST_F(ImageDefTest, AcceptsAndRefusesByContent)
{
    WriteSolid(dir + "/grey.png", 40, 30, GFL_GREY, 8, "png", 90, 0, 0);
    WriteSolid(dir + "/rgba.png", 40, 30, GFL_RGBA, 8, "png", 90, 10, 20, 128);
    WriteSolid(dir + "/rgb16.tif", 40, 30, GFL_RGB, 16, "tiff", 90, 10, 20);
    WriteSolid(dir + "/rgb.jpg", 40, 30, GFL_RGB, 8, "jpeg", 90, 10, 20);
    // Accepted rows must be 40 x 30 and lie directly in dir, because the loop compares against
    // those fixed values. RGB passes at 8 and 16 bits and RGBA at 8, while grey is refused.
    struct Case
    {
        std::string path;
        bool accepted;
        int bands;
        int depth;
    } cases[] = {
        {dir + "/grey.png", false, 0, 0},
        {DataFile("greyalpha.png"), false, 0, 0},
        {DataFile("grey16.png"), false, 0, 0},
        {DataFile("cmyk.jpg"), false, 0, 0},
        {DataFile("lab.tif"), false, 0, 0},
        {dir + "/rgba.png", true, 4, 8},
        {dir + "/rgb16.tif", true, 3, 16},
        {dir + "/rgb.jpg", true, 3, 8},
        {dir + "/missing.jpg", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        auto d = Probe(c.path);
        ASSERT_EQ(bool(d), c.accepted) << c.path;
        // A refused picture has no description to inspect, and the assertion above has already
        // confirmed that the refusal was expected.
        if (!d)
            continue;
        EXPECT_EQ(d->FileName(), Q(c.path));
        EXPECT_EQ(d->nCols(), 40);
        EXPECT_EQ(d->nRows(), 30);
        EXPECT_EQ(d->nBands(), c.bands) << c.path;
        EXPECT_EQ(d->nDepth(), c.depth) << c.path;
        EXPECT_EQ(d->ShortFileName(), Q(c.path).section('/', -1));
        EXPECT_EQ(d->PathName(), Q(dir));
    }
}

TEST_F(ImageDefTest, MissingFileAndFolderGiveFalseQuietly)
{
    // The first probe can log the database messages, so it runs before the capture; otherwise
    // those lines would break the check for silence.
    ImageDef* warm = nullptr;
    ImageDef::IsAPicture(Q(dir + "/none.jpg"), &warm);  // databases loaded
    MessageCapture capture;
    std::filesystem::create_directories(dir + "/x.jpg");
    EXPECT_FALSE(Probe(dir + "/none.jpg"));
    EXPECT_FALSE(Probe(dir + "/x.jpg"));
    EXPECT_TRUE(capture.Lines().isEmpty()) << capture.Lines().join('|').toStdString();
}

TEST_F(ImageDefTest, RawByNameOnly)
{
    WriteSolid(dir + "/src.jpg", 40, 30, GFL_RGB, 8, "jpeg", 90, 10, 20);
    const auto bytes = ReadFile(dir + "/src.jpg");
    // Only the last ending counts: .NEF in the middle of the name does not make the picture raw.
    WriteFile(dir + "/photo.NEF.jpg", bytes);
    auto notRaw = Probe(dir + "/photo.NEF.jpg");
    ASSERT_TRUE(notRaw);
    EXPECT_FALSE(notRaw->IsRaw());
    // The kit reads JPEG bytes under a raw name by their content.
    WriteFile(dir + "/x.nef", bytes);
    auto raw = Probe(dir + "/x.nef");
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->IsRaw());
}

TEST_F(ImageDefTest, ThumbnailIsCentredOnATransparentSquare)
{
    // 400 x 200 scaled to fit 96 is 96 x 48, which leaves (96 - 48) / 2 = 24 empty rows above and
    // below. Rows 24 to 71 are therefore opaque, and the loops test both sides of each edge: 23
    // and 24, 71 and 72.
    WriteSolid(dir + "/pano.png", 400, 200, GFL_RGB, 8, "png", 200, 100, 50);
    auto d = Probe(dir + "/pano.png");
    ASSERT_TRUE(d);
    const QImage& t = d->GetThumbnail();
    ASSERT_EQ(t.size(), QSize(96, 96));
    EXPECT_EQ(t.format(), QImage::Format_ARGB32);
    for (int y : {0, 23, 72, 95})
        for (int x : {0, 50, 95})
            EXPECT_EQ(qAlpha(t.pixel(x, y)), 0) << x << "," << y;
    for (int y : {24, 48, 71})
        EXPECT_EQ(t.pixel(48, y), qRgba(200, 100, 50, 255)) << y;
    EXPECT_FALSE(d->HasICC());
    EXPECT_FALSE(d->HasIPTC());
}

TEST_F(ImageDefTest, IccProfileIsFound)
{
    const std::string path = dir + "/icc.png";
    WriteSolid(path, 40, 30, GFL_RGB, 8, "png", 1, 2, 3);
    // The empty function makes Tag skip the EXIF step, so the profile is the only metadata added
    // and HasExif has to stay false.
    Tag(path, {}, true);
    auto d = Probe(path);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->HasICC());
    EXPECT_FALSE(d->HasExif());
}

TEST_F(ImageDefTest, WithoutExifNothingIsShot)
{
    WriteSolid(dir + "/plain.jpg", 40, 30, GFL_RGB, 8, "jpeg", 90, 10, 20);
    auto d = Probe(dir + "/plain.jpg");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->HasExif());
    EXPECT_EQ(d->GetFocal(), 0.0f);
    EXPECT_EQ(d->GetModel(), LensRectilinear);
    EXPECT_TRUE(d->ExifSummary().isEmpty());
    EXPECT_FALSE(d->HasThumbnailHighRes());
}

TEST_F(ImageDefTest, PlaceholderIsThumbnailEnlargedToAPowerOfTwoReduction)
{
    // The reductions are 32, 16, 1 and 1, with fractions dropped: 3000 / 16 = 187.5 becomes 187
    // and 1500 / 16 = 93.75 becomes 93.
    struct Case
    {
        int w, h, pw, ph;
    } cases[] = {{8000, 4000, 250, 125}, {3000, 1500, 187, 93}, {97, 97, 97, 97}, {60, 40, 60, 40}};
    for (const Case& c : cases)
    {
        const std::string path = dir + "/p" + std::to_string(c.w) + ".jpg";
        WriteSolid(path, c.w, c.h, GFL_RGB, 8, "jpeg", 30, 60, 90);
        auto d = Probe(path);
        ASSERT_TRUE(d);
        ASSERT_NE(d->HighResThumbnail(), nullptr);
        ASSERT_TRUE(d->HighResThumbnail()->IsValid()) << c.w;
        EXPECT_EQ(d->HighResThumbnail()->getNCols(), c.pw) << c.w;
        EXPECT_EQ(d->HighResThumbnail()->getNRows(), c.ph) << c.w;
        // A placeholder is present but does not count as a high-resolution thumbnail, so a
        // non-null HighResThumbnail must not be taken for a real one.
        EXPECT_FALSE(d->HasThumbnailHighRes());
    }
}

TEST_F(ImageDefTest, SetHighResThumbnailReducesByPowerOfTwoToEightBits)
{
    // The reductions are 32, 16, 2 and 1. The 97 x 97 picture is where this differs from the
    // placeholder: it is halved to 48 x 48 here, while the placeholder keeps 97 x 97.
    struct Case
    {
        int w, h, bits, tw, th;
    } cases[] = {{8000, 4000, 8, 250, 125}, {3000, 1500, 16, 187, 93}, {97, 97, 8, 48, 48}, {50, 40, 16, 50, 40}};
    for (const Case& c : cases)
    {
        ImageDef d;
        ZImage picture(c.w, c.h, GFL_RGB, c.bits, true);
        d.SetHighResThumbnail(picture);
        EXPECT_TRUE(d.HasThumbnailHighRes());
        ASSERT_NE(d.HighResThumbnail(), nullptr);
        EXPECT_EQ(d.HighResThumbnail()->getNCols(), c.tw) << c.w;
        EXPECT_EQ(d.HighResThumbnail()->getNRows(), c.th) << c.w;
        EXPECT_EQ(d.HighResThumbnail()->getNDepth(), 8) << c.w;
        EXPECT_EQ(d.HighResThumbnail()->getType(), GFL_RGB);
    }
    ImageDef d;
    // A picture without content is refused by an exception, and the description must not claim a
    // thumbnail afterwards.
    EXPECT_THROW(d.SetHighResThumbnail(ZImage()), ZException);
    EXPECT_FALSE(d.HasThumbnailHighRes());
}

// A 3 x 2 picture of distinct colours with padded rows.
BitmapPtr Pattern(GflBitmapType type, int bits = 8)
{
    BitmapPtr b = NewPicture(type, 3, 2, bits, 8);
    // Each byte is 40 * y + 10 * x + c + 1, so no two components are equal and any mix-up of row,
    // column or channel shows. Pixel (2, 1) of an RGB picture holds 61, 62, 63. Rows are addressed
    // through BytesPerLine because of the padding.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < b->ComponentsPerPixel; ++c)
                b->Data[y * b->BytesPerLine + x * b->BytesPerPixel + c] = uint8_t(40 * y + 10 * x + c + 1);
    return b;
}

TEST(ToQImageTest, LayoutsAndPaddedRows)
{
    BitmapPtr rgb = Pattern(GFL_RGB);
    BitmapPtr bgr = Pattern(GFL_BGR);
    // bgr holds the same picture as rgb: swap its first and third bytes.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            std::swap(bgr->Data[y * bgr->BytesPerLine + x * 3], bgr->Data[y * bgr->BytesPerLine + x * 3 + 2]);
    // Three pixels of three bytes take 9 bytes, so a longer line proves there is padding. Without
    // it, a conversion that ignored BytesPerLine would still pass.
    ASSERT_GT(rgb->BytesPerLine, 9u);
    const QImage a = ToQImage(rgb.get());
    EXPECT_EQ(a.format(), QImage::Format_ARGB32);
    EXPECT_EQ(a, ToQImage(bgr.get()));
    EXPECT_EQ(a.pixel(2, 1), qRgba(61, 62, 63, 255));
    EXPECT_EQ(a.pixel(0, 0), qRgba(1, 2, 3, 255));

    // Here the bytes are not swapped, so the two layouts read the same memory differently: 51, 52,
    // 53, 54 at (1, 1) is red 51 and blue 53 as RGBA, but red 53 and blue 51 as BGRA. Alpha is 54
    // in both.
    BitmapPtr rgba = Pattern(GFL_RGBA);
    BitmapPtr bgra = Pattern(GFL_BGRA);
    const QImage c = ToQImage(rgba.get());
    EXPECT_EQ(c.pixel(1, 1), qRgba(51, 52, 53, 54));
    EXPECT_EQ(ToQImage(bgra.get()).pixel(1, 1), qRgba(53, 52, 51, 54));
}

TEST(ToQImageTest, UnconvertibleGivesOnePixel)
{
    BitmapPtr grey16 = Pattern(GFL_GREY, 16);
    BitmapPtr abgr = Pattern(GFL_ABGR);
    // A null bitmap is an allowed argument and gives the same 1 x 1 result as an unsupported
    // layout, so callers get an image with a size either way.
    for (const GflBitmap* b : {static_cast<GflBitmap*>(nullptr), grey16.get(), abgr.get()})
        EXPECT_EQ(ToQImage(b).size(), QSize(1, 1));
}

TEST_F(ImageDefTest, AcceptedFormatsDescribeNeitherLabNorCmyk)
{
    WriteSolid(dir + "/f.jpg", 40, 30, GFL_RGB, 8, "jpeg", 1, 2, 3);
    WriteSolid(dir + "/f.png", 40, 30, GFL_RGB, 8, "png", 1, 2, 3);
    WriteSolid(dir + "/f.tif", 40, 30, GFL_RGB, 8, "tiff", 1, 2, 3);
    for (const char* name : {"/f.jpg", "/f.png", "/f.tif"})
    {
        GflFileInformation info{};
        GflBitmap* b = nullptr;
        const GflLoadParams p = LoadParams();
        ASSERT_EQ(LoadThumbnail((dir + name).c_str(), 96, 96, &b, &p, &info), GFL_NO_ERROR);
        // Lower-cased first, so the search finds the words in whatever case the description uses.
        const QString description = QString::fromLatin1(info.Description).toLower();
        EXPECT_FALSE(description.contains("lab") || description.contains("cmyk")) << info.Description;
        // The bitmap and the file information are released by separate calls, and only after the
        // check, because its failure message still reads info.Description.
        FreeBitmap(b);
        FreeFileInformation(&info);
    }
}
}  // namespace
