// Camera raw files through LibRaw: the developed size after the turn, the
// file information, full and half-size developments, the camera preview only
// when it shows the picture as developed, sensor data in lossless JPEG, text
// records read through the kit's stream, and the fall-back to the content
// for files LibRaw refuses.
#include "DngWriter.h"
#include "KitTestSupport.h"

using namespace kittest;

namespace
{
std::string Dng(const std::string& name, int orientation)
{
    const std::string path = (TempFolder() / name).string();
    dngwriter::DngOptions o;
    o.orientation = orientation;
    EXPECT_TRUE(dngwriter::WriteDng(path, o));
    return path;
}

BitmapPtr Probe(const std::string& path, GflFileInformation* info, GflError* code = nullptr)
{
    GflLoadParams p = LoadParams(0x6430);
    p.ColorModel = GFL_RGBA;
    GflBitmap* b = nullptr;
    const GflError e = LoadThumbnail(path.c_str(), 96, 96, &b, &p, info);
    if (code)
        *code = e;
    else
        EXPECT_EQ(e, GFL_NO_ERROR) << path << ": " << ErrorCodeName(e);
    return BitmapPtr(b);
}

TEST(Raw, TurnedDngDevelopsAtItsTurnedSizeAndSkipsThePreview)
{
    const std::string path = Dng("turned.dng", 6);
    GflFileInformation info;
    BitmapPtr thumb = Probe(path, &info);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(info.Width, 192);
    EXPECT_EQ(info.Height, 256);
    EXPECT_EQ(info.ComponentsPerPixel, 3);
    EXPECT_EQ(info.BitsPerComponent, 16);
    EXPECT_EQ(info.FormatIndex, FormatIndexByName("raw"));
    EXPECT_STREQ(info.Description, "Camera raw");
    // The half-size development (96 x 128), fitted: the unturned 4:3 preview
    // would have given 96 x 72.
    EXPECT_EQ(thumb->Width, 72);
    EXPECT_EQ(thumb->Height, 96);
    EXPECT_EQ(thumb->Type, GFL_RGBA);
    FreeFileInformation(&info);
    // The same pixels as a development asked for without the preview.
    GflLoadParams p = LoadParams(GFL_LOAD_FORCE_COLOR_MODEL);
    p.ColorModel = GFL_RGBA;
    GflBitmap* b = nullptr;
    ASSERT_EQ(LoadThumbnail(path.c_str(), 96, 96, &b, &p, &info), GFL_NO_ERROR);
    BitmapPtr developed(b);
    EXPECT_TRUE(SamePixels(*developed, *thumb));

    for (const uint32_t flags : {0u, GFL_LOAD_ORIGINAL_DEPTH})
    {
        BitmapPtr full = Load(path, flags, &info);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->Width, 192);
        EXPECT_EQ(full->Height, 256);
        EXPECT_EQ(full->Type, GFL_RGB);
        EXPECT_EQ(full->BitsPerComponent, flags ? 16 : 8);
        // A developed picture, not an empty one.
        EXPECT_GT(Sample(*full, 96, 128, 1), 0.05);
        FreeFileInformation(&info);
    }
}

// The development settings of the load parameters reach LibRaw.
TEST(Raw, DevelopmentSettingsChangeThePicture)
{
    const std::string path = Dng("settings.dng", 0);
    auto mean = [&](float brightness, float gamma) {
        GflLoadParams p = LoadParams();
        p.RawAutoBrightness = 0;
        p.RawBrightness = brightness;
        p.RawGamma = gamma;
        GflBitmap* b = nullptr;
        EXPECT_EQ(LoadBitmap(path.c_str(), &b, &p, nullptr), GFL_NO_ERROR);
        BitmapPtr owned(b);
        double sum = 0;
        for (int y = 0; b && y < b->Height; y += 7)
            for (int x = 0; x < b->Width; x += 7)
                sum += Sample(*b, x, y, 1);
        return sum;
    };
    const double base = mean(1.0f, 0.6f);
    EXPECT_GT(mean(2.0f, 0.6f), base * 1.2);
    EXPECT_LT(mean(0.5f, 0.6f), base * 0.9);
    EXPECT_GT(mean(1.0f, 0.3f), base * 1.1);  // a smaller gamma lifts the middle tones
}

TEST(Raw, UprightDngServesItsPreviewOnlyWhenAllowed)
{
    const std::string path = Dng("upright.DNG", 0);
    GflFileInformation info;
    BitmapPtr thumb = Probe(path, &info);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(info.Width, 256);
    EXPECT_EQ(info.Height, 192);
    ASSERT_EQ(thumb->Width, 96);
    ASSERT_EQ(thumb->Height, 72);
    // The preview's pattern: blue 40 throughout, red rising along x.
    EXPECT_NEAR(RawSample(*thumb, 5, 5, 2), 40, 2);
    EXPECT_NEAR(RawSample(*thumb, 90, 60, 2), 40, 2);
    EXPECT_GT(RawSample(*thumb, 90, 5, 0), RawSample(*thumb, 5, 5, 0) + 150);

    // Without the embedded-thumbnail flag the picture is developed.
    GflBitmap* b = nullptr;
    GflLoadParams p = LoadParams(GFL_LOAD_FORCE_COLOR_MODEL);
    p.ColorModel = GFL_RGBA;
    ASSERT_EQ(LoadThumbnail(path.c_str(), 96, 96, &b, &p, &info), GFL_NO_ERROR);
    BitmapPtr developed(b);
    EXPECT_EQ(developed->Width, 96);
    EXPECT_EQ(developed->Height, 72);
    EXPECT_FALSE(SamePixels(*developed, *thumb));

    // A box larger than the preview develops too.
    ASSERT_EQ(LoadThumbnail(path.c_str(), 200, 200, &b, &p, &info), GFL_NO_ERROR);
    developed.reset(b);
    EXPECT_EQ(developed->Width, 200);
    EXPECT_EQ(developed->Height, 150);
}

// Sensor data in lossless JPEG (every predictor, one or two components a
// row, one strip, tiles that divide the picture and tiles past its edges)
// develops to the pixels of uncompressed strips.
TEST(Raw, LosslessJpegStripsAndTilesDevelopAsUncompressedStrips)
{
    dngwriter::DngOptions o;
    o.rawWidth = 64;
    o.rawHeight = 48;
    o.previewWidth = 0;
    o.orientation = 0;
    const std::string stripsPath = (TempFolder() / "strips.dng").string();
    ASSERT_TRUE(dngwriter::WriteDng(stripsPath, o));
    BitmapPtr strips = Load(stripsPath, GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(strips);
    struct Case
    {
        int components, predictor, tileWidth, tileHeight;
    };
    std::vector<Case> cases;
    for (int predictor = 1; predictor <= 7; ++predictor)
        cases.push_back({1 + predictor % 2, predictor, 0, 0});
    cases.push_back({1, 1, 32, 16});
    cases.push_back({2, 6, 48, 32});
    o.rawCompression = COMPRESSION_JPEG;
    for (const Case& c : cases)
    {
        const std::string name = std::to_string(c.components) + " components, predictor " +
                                 std::to_string(c.predictor) + ", tiles " + std::to_string(c.tileWidth) + "x" +
                                 std::to_string(c.tileHeight);
        o.jpegComponents = c.components;
        o.jpegPredictor = c.predictor;
        o.tileWidth = c.tileWidth;
        o.tileHeight = c.tileHeight;
        const std::string path = (TempFolder() / "variant.dng").string();
        ASSERT_TRUE(dngwriter::WriteDng(path, o)) << name;
        BitmapPtr developed = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
        ASSERT_TRUE(developed) << name;
        EXPECT_TRUE(SamePixels(*strips, *developed)) << name;
    }
}

// LibRaw reads the numbers of Leaf's text records through the kit's stream:
// a rotation angle turns the development, however the number is spelled.
TEST(Raw, LeafTextRecordsReachLibRawThroughTheStream)
{
    struct Case
    {
        const char* text;
        int width, height;
    } cases[] = {{"0\n", 64, 48}, {"90\n", 48, 64}, {"  +270 ", 48, 64}, {"90x", 48, 64}};
    for (const Case& c : cases)
    {
        dngwriter::DngOptions o;
        o.rawWidth = 64;
        o.rawHeight = 48;
        o.previewWidth = 0;
        o.orientation = 0;
        // The sensor's rotation first (none; its number runs into the next
        // record), then the picture's.
        o.leafMetadata =
            dngwriter::LeafRecords({{"CaptProf_raw_data_rotation", "0"}, {"ImgProf_rotation_angle", c.text}});
        const std::string path = (TempFolder() / "leaf.dng").string();
        ASSERT_TRUE(dngwriter::WriteDng(path, o));
        BitmapPtr developed = Load(path);
        ASSERT_TRUE(developed) << c.text;
        EXPECT_EQ(developed->Width, c.width) << c.text;
        EXPECT_EQ(developed->Height, c.height) << c.text;
    }
}

TEST(Raw, DngMetadataKeepsCameraTagsWithoutPixelLayout)
{
    GflFileInformation info;
    BitmapPtr thumb = Probe(Dng("tags.dng", 6), &info);
    ASSERT_TRUE(thumb);
    EXPECT_TRUE(HasExif(thumb.get()));
    EXPECT_FALSE(HasIptc(thumb.get()));
    EXPECT_FALSE(HasIccProfile(thumb.get()));
    GflExifTagList* tags = GetExifTags(thumb.get(), 1);
    ASSERT_NE(tags, nullptr);
    bool make = false, orientation = false, width = false;
    for (uint32_t i = 0; i < tags->NumberOfItems; ++i)
    {
        const std::string name = tags->Items[i].Name;
        make |= name == "Make" && std::string(tags->Items[i].Value) == "Canon";
        orientation |= name == "Orientation" && std::string(tags->Items[i].Value) == "RightTop (6)";
        width |= name == "ImageWidth" || name == "StripOffsets";
    }
    FreeExifTags(tags);
    EXPECT_TRUE(make);
    EXPECT_TRUE(orientation);
    EXPECT_FALSE(width);
}

TEST(Raw, FilesLibRawRefusesAreRecognisedByContent)
{
    const auto folder = TempFolder();
    BitmapPtr picture = NewPicture(GFL_RGB, 40, 20, 8);
    FillPattern(*picture, false);
    const std::string jpeg = (folder / "photo.NEF").string();
    ASSERT_EQ(Save(jpeg, *picture, "jpeg", 90), GFL_NO_ERROR);
    GflFileInformation info;
    BitmapPtr loaded = Load(jpeg, 0, &info);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Width, 40);
    EXPECT_STREQ(info.FormatName, "jpeg");

    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t((i * 2654435761u) >> 13);
    const std::string random = (folder / "noise.nef").string();
    WriteFile(random, noise);
    GflBitmap* b = nullptr;
    EXPECT_EQ(LoadBitmap(random.c_str(), &b, nullptr, &info), GFL_ERROR_UNKNOWN_FORMAT);
    EXPECT_EQ(b, nullptr);

    EXPECT_TRUE(imagekit::IsRawFileName("a.nef"));
    EXPECT_TRUE(imagekit::IsRawFileName("A.MOS"));
    EXPECT_FALSE(imagekit::IsRawFileName("photo.NEF.jpg"));
    EXPECT_FALSE(imagekit::IsRawFileName("nef"));
}
}  // namespace
