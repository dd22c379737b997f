// Camera raw files through LibRaw: the developed size after the turn, the
// file information, full and half-size developments, the camera preview only
// when it shows the picture as developed, sensor data in lossless JPEG (and
// its frames forged), text records read through the kit's stream, and the
// fall-back to the content for files LibRaw refuses.
#include "DngWriter.h"
#include "FilePatches.h"
#include "FuzzFindings.h"
#include "KitTestSupport.h"

#include <algorithm>
#include <functional>

using namespace kittest;

namespace
{
// A 64 x 48 sensor without a preview or an Orientation tag.
dngwriter::DngOptions SmallSensor()
{
    dngwriter::DngOptions o;
    o.rawWidth = 64;
    o.rawHeight = 48;
    o.previewWidth = 0;
    o.orientation = 0;
    return o;
}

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
    dngwriter::DngOptions o = SmallSensor();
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

// LinearRaw data (three samples a pixel) in one lossless JPEG strip and in
// tiles that divide the picture or pass its edges develops to the pixels of
// uncompressed strips.
TEST(Raw, LinearRawInLosslessJpegDevelopsAsUncompressedStrips)
{
    dngwriter::DngOptions o = SmallSensor();
    o.linearRaw = true;
    const std::string stripsPath = (TempFolder() / "linear.dng").string();
    ASSERT_TRUE(dngwriter::WriteDng(stripsPath, o));
    BitmapPtr strips = Load(stripsPath, GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(strips);
    EXPECT_LT(RawSample(*strips, 0, 0, 0), RawSample(*strips, 63, 0, 0));  // red rising along x
    o.rawCompression = COMPRESSION_JPEG;
    for (const auto& [tileWidth, tileHeight] : {std::pair{0, 0}, std::pair{32, 16}, std::pair{48, 32}})
    {
        o.tileWidth = tileWidth;
        o.tileHeight = tileHeight;
        const std::string path = (TempFolder() / "variant.dng").string();
        ASSERT_TRUE(dngwriter::WriteDng(path, o)) << tileWidth;
        BitmapPtr developed = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
        ASSERT_TRUE(developed) << tileWidth;
        EXPECT_TRUE(SamePixels(*strips, *developed)) << tileWidth;
    }
}

// The file offsets of a DNG's strips or tiles (its first directory).
std::vector<size_t> FrameOffsets(const std::string& path)
{
    std::vector<size_t> offsets;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return offsets;
    const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (uint32_t i = 0; i < count; ++i)
        offsets.push_back(size_t(TIFFGetStrileOffset(tif, i)));
    TIFFClose(tif);
    return offsets;
}

// Lossless JPEG frames are checked against their strip or tile before LibRaw
// decodes: it decodes every row a frame declares (zero bits once the data
// ends), leaves what a smaller frame does not cover empty, and leaves the
// tiles after one without a frame empty.
TEST(Raw, LosslessJpegFramesBeyondTheirTileAreRefused)
{
    auto refused = [](const std::string& path, const std::string& name) {
        const GflLoadParams p = LoadParams();
        GflBitmap* b = nullptr;
        EXPECT_EQ(LoadBitmap(path.c_str(), &b, &p, nullptr), GFL_ERROR_FILE_READ) << name;
        FreeBitmap(b);
        b = nullptr;
        EXPECT_EQ(LoadThumbnail(path.c_str(), 32, 32, &b, &p, nullptr), GFL_ERROR_FILE_READ) << name;
        FreeBitmap(b);
    };
    // Found by fuzzing: a tile of 48 x 32 whose frame declares 18761 x 10752
    // samples of two components.
    refused((fuzzfindings::FuzzFolder() / "findings/raw/fuzz_raw_thumbnail-timeout-5f03ecb1762f.dng").string(),
            "fuzz finding");

    using Bytes = std::vector<uint8_t>;
    // Where a file's frames are: their offsets, their frame headers' and the
    // tile table's (little-endian, as written).
    struct Frames
    {
        std::vector<size_t> offsets, headers;
        size_t table = 0;
    };
    struct Case
    {
        const char* name;
        int components, tileWidth, tileHeight;  // tiles 0: one strip
        std::function<void(Bytes&, const Frames&)> patch;
    };
    const Case cases[] = {
        {"strip one row longer than the picture", 1, 0, 0,
         [](Bytes& b, const Frames& f) { filepatches::Put16(b, f.headers[0] + 5, 49, true); }},
        {"tile one column wider", 1, 32, 16,
         [](Bytes& b, const Frames& f) { filepatches::Put16(b, f.headers[1] + 7, 33, true); }},
        // Frames that hold less leave the rest of their tile or of the
        // picture as no data made it.
        {"strip one row shorter than the picture", 1, 0, 0,
         [](Bytes& b, const Frames& f) { filepatches::Put16(b, f.headers[0] + 5, 47, true); }},
        {"tile one column narrower", 1, 32, 16,
         [](Bytes& b, const Frames& f) { filepatches::Put16(b, f.headers[1] + 7, 31, true); }},
        {"tile one component more", 2, 48, 32, [](Bytes& b, const Frames& f) { b[f.headers[2] + 9] = 3; }},
        {"sampling factors that add components", 1, 32, 16,
         [](Bytes& b, const Frames& f) { b[f.headers[3] + 11] = 0x22; }},
        {"tile offset past the end of the file", 1, 32, 16,
         [](Bytes& b, const Frames& f) { filepatches::Put32(b, f.table + 4 * 4, uint32_t(b.size() + 16), false); }},
        {"frame header cut by the end of the file", 1, 32, 16,
         [](Bytes& b, const Frames& f) {
             filepatches::Put32(b, f.table + 5 * 4, uint32_t(b.size()), false);
             b.insert(b.end(), {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x24, 0x00});
         }},
        {"tile offset into another frame's data", 1, 32, 16,
         [](Bytes& b, const Frames& f) {
             filepatches::Put32(b, f.table + 1 * 4, uint32_t(f.offsets[0] + 100), false);
         }},
    };
    dngwriter::DngOptions o = SmallSensor();
    o.rawCompression = COMPRESSION_JPEG;
    const std::string path = (TempFolder() / "frames.dng").string();
    for (const Case& c : cases)
    {
        o.jpegComponents = c.components;
        o.tileWidth = c.tileWidth;
        o.tileHeight = c.tileHeight;
        ASSERT_TRUE(dngwriter::WriteDng(path, o)) << c.name;
        ASSERT_TRUE(Load(path)) << c.name;  // as written
        Bytes bytes = ReadFile(path);
        Frames f;
        f.offsets = FrameOffsets(path);
        const int across = c.tileWidth ? (63 + c.tileWidth) / c.tileWidth : 1;
        const int down = c.tileWidth ? (47 + c.tileHeight) / c.tileHeight : 1;
        ASSERT_EQ(f.offsets.size(), size_t(across * down)) << c.name;
        const uint8_t sof[2] = {0xFF, 0xC3};
        for (const size_t at : f.offsets)
        {
            f.headers.push_back(size_t(std::search(bytes.begin() + at, bytes.end(), sof, sof + 2) - bytes.begin()));
            ASSERT_LT(f.headers.back() + 12, bytes.size()) << c.name;
        }
        Bytes table;
        for (const size_t at : f.offsets)
            for (int i = 0; i < 4; ++i)
                table.push_back(uint8_t(at >> (8 * i)));
        f.table = size_t(std::search(bytes.begin(), bytes.end(), table.begin(), table.end()) - bytes.begin());
        ASSERT_LT(f.table, bytes.size()) << c.name;
        c.patch(bytes, f);
        WriteFile(path, bytes);
        refused(path, c.name);
    }
}

// LibRaw's lossless DNG loader decodes a DCT frame (SOF1) into every other
// row of its tile and a baseline one (SOF0) not at all, gives up on a frame
// without a first Huffman table or with a precision it does not take, and
// leaves what it did not write as its buffer held it; a frame of its tile's
// samples in another shape it lays onto the tile partly from its zeroed row
// buffer. All refused: the files found, their twins, and frames of a strip
// of Bayer data forged so; the same samples in the tile's own shape load.
TEST(Raw, LosslessJpegFramesOfAnotherKindOrShapeAreRefused)
{
    using Bytes = std::vector<uint8_t>;
    const std::string path = (TempFolder() / "frame.dng").string();
    auto load = [](const std::string& file, GflBitmap** b) {
        const GflLoadParams p = LoadParams(GFL_LOAD_ORIGINAL_DEPTH);
        return LoadBitmap(file.c_str(), b, &p, nullptr);
    };
    auto refused = [&](const Bytes& bytes, const std::string& name) {
        WriteFile(path, bytes);
        GflBitmap* b = nullptr;
        EXPECT_EQ(load(path, &b), GFL_ERROR_FILE_READ) << name;
        FreeBitmap(b);
        b = nullptr;
        const GflLoadParams p = LoadParams();
        EXPECT_EQ(LoadThumbnail(path.c_str(), 32, 32, &b, &p, nullptr), GFL_ERROR_FILE_READ) << name;
        FreeBitmap(b);
    };
    auto marker = [](const Bytes& b, uint8_t code) {
        const uint8_t m[2] = {0xFF, code};
        return size_t(std::search(b.begin(), b.end(), m, m + 2) - b.begin());
    };

    // A 64 x 64 lossless DNG whose frame marker says SOF1, and its SOF0 twin.
    const Bytes dct = ReadFile(DataFile("broken-pictures") + "/dng-lossless-sof1-frame-odd-rows-empty.dng");
    refused(dct, "SOF1 frame");
    Bytes baseline = dct;
    baseline.at(marker(dct, 0xC1) + 1) = 0xC0;
    refused(baseline, "SOF0 frame");

    // A 64 x 64 LinearRaw DNG, three samples a pixel, every one 2000, whose
    // frame holds them as 192 rows of 64, or 64 rows of 192, one component.
    const Bytes tall = ReadFile(DataFile("broken-pictures") + "/dng-linear-frame-64x192x1-half-black.dng");
    const size_t sof = marker(tall, 0xC3);
    ASSERT_LT(sof + 10, tall.size());
    refused(tall, "64 x 192 x 1 frame");
    Bytes wide = tall;
    filepatches::Put16(wide, sof + 5, 64, true);
    filepatches::Put16(wide, sof + 7, 192, true);
    refused(wide, "192 x 64 x 1 frame");
    Bytes own = wide;
    filepatches::Put16(own, sof + 7, 64, true);
    own.at(sof + 9) = 3;
    WriteFile(path, own);
    GflBitmap* b = nullptr;
    ASSERT_EQ(load(path, &b), GFL_NO_ERROR) << "64 x 64 x 3 frame";
    BitmapPtr flat(b);
    for (int y = 0; y < flat->Height; ++y)
        for (int x = 0; x < flat->Width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(RawSample(*flat, x, y, c), RawSample(*flat, 0, 0, c)) << x << "," << y << " " << c;

    // A 64 x 48 strip of Bayer data in one component.
    dngwriter::DngOptions o = SmallSensor();
    o.rawCompression = COMPRESSION_JPEG;
    o.jpegComponents = 1;
    ASSERT_TRUE(dngwriter::WriteDng(path, o));
    ASSERT_TRUE(Load(path));
    const Bytes strip = ReadFile(path);
    const size_t frame = marker(strip, 0xC3), table = marker(strip, 0xC4);
    ASSERT_LT(frame + 10, strip.size());
    ASSERT_LT(table + 4, strip.size());
    const struct
    {
        const char* name;
        std::function<void(Bytes&)> patch;
    } cases[] = {
        {"rows folded two into one", [&](Bytes& b) {
             filepatches::Put16(b, frame + 5, 24, true);
             filepatches::Put16(b, frame + 7, 128, true);
         }},
        {"precision 0", [&](Bytes& b) { b[frame + 4] = 0; }},
        {"precision 17", [&](Bytes& b) { b[frame + 4] = 17; }},
        {"no first Huffman table", [&](Bytes& b) { b[table + 4] = 1; }},
    };
    for (const auto& c : cases)
    {
        Bytes bytes = strip;
        c.patch(bytes);
        refused(bytes, c.name);
    }
}

// Other cameras' raw files in lossless JPEG (Canon's, without DNG tags) hold
// one frame for the whole sensor. LibRaw's loader returns without a word
// where it cannot start the frame and leaves what the frame does not reach
// as its buffer held it: such frames are refused (one of a single component
// among them, whose header LibRaw reads a byte past outside DNG); whole
// frames of two components develop alike, whatever the predictor.
TEST(Raw, OtherCamerasLosslessJpegFramesHoldTheWholeSensor)
{
    dngwriter::DngOptions o = SmallSensor();
    o.dng = false;
    o.rawCompression = COMPRESSION_JPEG;
    const std::string path = (TempFolder() / "camera.cr2").string();
    using Bytes = std::vector<uint8_t>;
    o.jpegComponents = 1;
    ASSERT_TRUE(dngwriter::WriteDng(path, o));
    const Bytes oneComponent = ReadFile(path);
    o.jpegComponents = 2;
    o.jpegPredictor = 6;
    ASSERT_TRUE(dngwriter::WriteDng(path, o));
    BitmapPtr mixed = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(mixed);
    o.jpegPredictor = 1;
    ASSERT_TRUE(dngwriter::WriteDng(path, o));
    BitmapPtr lossless = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(lossless);
    EXPECT_TRUE(SamePixels(*mixed, *lossless));
    EXPECT_NE(RawSample(*lossless, 0, 0, 0), RawSample(*lossless, 63, 47, 0));

    const Bytes bytes = ReadFile(path);
    auto marker = [&](uint8_t code) {
        const uint8_t m[2] = {0xFF, code};
        return size_t(std::search(bytes.begin(), bytes.end(), m, m + 2) - bytes.begin());
    };
    const size_t start = marker(0xD8), frame = marker(0xC3), table = marker(0xC4);
    ASSERT_LT(frame + 10, bytes.size());
    const struct
    {
        const char* name;
        size_t at;
        std::vector<uint8_t> put;
    } cases[] = {
        {"one component", 0, {}},
        {"no start of image", start + 1, {0xD9}},
        {"a row short", frame + 5, {0, 47}},
        {"a column short", frame + 7, {0, 63}},
        {"DCT frame", frame + 1, {0xC1}},
        {"no first Huffman table", table + 4, {1}},
        {"precision 0", frame + 4, {0}},
    };
    for (const auto& c : cases)
    {
        Bytes forged = c.at ? bytes : oneComponent;
        std::copy(c.put.begin(), c.put.end(), forged.begin() + std::ptrdiff_t(c.at));
        WriteFile(path, forged);
        const GflLoadParams p = LoadParams();
        GflBitmap* b = nullptr;
        EXPECT_EQ(LoadBitmap(path.c_str(), &b, &p, nullptr), GFL_ERROR_FILE_READ) << c.name;
        EXPECT_EQ(b, nullptr) << c.name;
    }
}

// LibRaw makes the sensor's colour pattern from the CFAPattern and
// CFAPlaneColor tags through a table and a pattern it never clears: plane
// colours without a pattern before them, or a pattern colour no plane colour
// names, would take what its stack held (found by loading twice over heaps
// filled differently). Refused, in DNGs and in a camera's own files.
TEST(Raw, ColourPatternsOfUnsetEntriesAreRefused)
{
    using Bytes = std::vector<uint8_t>;
    const std::string path = (TempFolder() / "pattern.cr2").string();
    for (const bool dng : {true, false})
    {
        dngwriter::DngOptions o = SmallSensor();
        o.dng = dng;
        ASSERT_TRUE(dngwriter::WriteDng(path, o));
        ASSERT_TRUE(Load(path)) << dng;
        const Bytes bytes = ReadFile(path);
        // The CFAPattern entry: tag 33422, 4 bytes, held in the entry.
        const uint8_t entry[] = {0x8E, 0x82, 1, 0, 4, 0, 0, 0};
        const size_t at = size_t(std::search(bytes.begin(), bytes.end(), entry, entry + 8) - bytes.begin());
        ASSERT_LT(at + 12, bytes.size()) << dng;
        const struct
        {
            const char* name;
            size_t offset;
            std::vector<uint8_t> put;
        } cases[] = {
            {"plane colours without a pattern", at, {0x8F, 0x82}},
            {"a pattern colour the plane colours do not name", at + 8, {0, 1, 1, 3}},
            {"a pattern colour past 31", at + 8, {0, 1, 40, 2}},
        };
        for (const auto& c : cases)
        {
            Bytes forged = bytes;
            std::copy(c.put.begin(), c.put.end(), forged.begin() + std::ptrdiff_t(c.offset));
            WriteFile(path, forged);
            const GflLoadParams p = LoadParams();
            GflBitmap* b = nullptr;
            EXPECT_EQ(LoadBitmap(path.c_str(), &b, &p, nullptr), GFL_ERROR_FILE_READ) << c.name << " " << dng;
            EXPECT_EQ(b, nullptr);
            EXPECT_EQ(LoadThumbnail(path.c_str(), 32, 32, &b, &p, nullptr), GFL_ERROR_FILE_READ) << c.name;
            EXPECT_EQ(b, nullptr);
        }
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
        dngwriter::DngOptions o = SmallSensor();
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
