// Photoshop documents: the merged picture of every mode the readers take, in
// raw and PackBits data, PSD and PSB; the refusals with their reasons; the
// writer's files; and broken files (a corpus the sanitizer build runs).
#include "KitTestSupport.h"
#include "PackBits.h"
#include "imagekit/FormatTable.h"
#include "imagekit/KitModule.h"
#include "imagekit/PixelResize.h"

#include <random>
#include <set>

using namespace kittest;
using packbits::PackBits;

namespace
{
// A recipe that Build turns into bytes. The defaults give a valid 8 x 6 RGB document, 8 bits, raw;
// a test changes only the fields it is about. Nothing checks that the fields agree, so a
// contradictory document can be made on purpose.
struct Doc
{
    int version = 1;
    int channels = 3;
    uint32_t rows = 6;
    uint32_t columns = 8;
    int depth = 8;
    int mode = 3;
    // Written behind its own 4-byte length; left empty, the section is just a length of 0.
    std::vector<uint8_t> colourData;
    // 0 is raw, 1 PackBits. Other values are written into the field too, but the rows behind it
    // then stay raw.
    int compression = 0;
    // Sample of channel c at (x, y).
    std::function<uint32_t(int, int, int)> sample = [](int c, int x, int y) { return uint32_t(10 + 40 * c + 3 * x + 7 * y); };
};

// Appends the low bytes of v, most significant first, as the format stores numbers; higher bits
// are dropped. Put(b, 300, 2) appends 1, 44.
void Put(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Lays the sections out in file order: a 26-byte header, colour-mode data, resources, layers,
// compression, picture data. With no colour data the resources length is at 30, the layers length
// at 34 and the picture data at 40, or at 44 for version 2. The corpus test computes its patch
// positions from this layout, so a change here must be made there too. The data is planar: all
// rows of channel 0, then all of channel 1, and so on.
std::vector<uint8_t> Build(const Doc& d)
{
    std::vector<uint8_t> b = {'8', 'B', 'P', 'S'};
    Put(b, uint64_t(d.version), 2);
    Put(b, 0, 6);
    Put(b, uint64_t(d.channels), 2);
    Put(b, d.rows, 4);
    Put(b, d.columns, 4);
    Put(b, uint64_t(d.depth), 2);
    Put(b, uint64_t(d.mode), 2);
    Put(b, d.colourData.size(), 4);
    b.insert(b.end(), d.colourData.begin(), d.colourData.end());
    Put(b, 0, 4);                            // resources
    Put(b, 0, d.version == 2 ? 8 : 4);       // layers
    Put(b, uint64_t(d.compression), 2);
    // The rows are gathered before anything is written, because with PackBits the sizes of all
    // rows stand in front of the first row's bytes.
    std::vector<std::vector<uint8_t>> rows;
    for (int c = 0; c < d.channels; ++c)
        for (uint32_t y = 0; y < d.rows; ++y)
        {
            std::vector<uint8_t> row;
            // A depth of 1 gives 1 / 8 = 0 bytes a sample, so such a document has empty rows; a
            // depth of 32 gives four bytes, the upper two zero. Both serve only for refusals that
            // come from the header.
            for (uint32_t x = 0; x < d.columns; ++x)
                Put(row, d.sample(c, int(x), int(y)) & (d.depth == 8 ? 0xFF : 0xFFFF), d.depth / 8);
            rows.push_back(d.compression == 1 ? PackBits(row) : row);
        }
    // One packed size for each row of each channel, in the order of the rows. Version 2 needs the
    // wider entry: the wide row below is 600,000 bytes before packing and hardly shrinks, far over
    // what 16 bits hold.
    if (d.compression == 1)
        for (const auto& row : rows)
            Put(b, row.size(), d.version == 2 ? 4 : 2);
    for (const auto& row : rows)
        b.insert(b.end(), row.begin(), row.end());
    return b;
}

// The name carries the extension, which some tests set against the content on purpose, such as a
// PSB named .psd.
std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = (TempFolder() / name).string();
    WriteFile(path, bytes);
    return path;
}

// The module's own answer and reason, for refusals that come before any row.
std::pair<KitStatus, std::string> Refusal(const std::vector<uint8_t>& bytes, bool psb = false)
{
    // The name stays the same for a PSB: the psb argument picks the reader, not the extension.
    const std::string path = Write("refused.psd", bytes);
    const GflIoSource source{path.c_str()};
    GflIoHandle* h = IoOpen(&source, GFL_IO_READ);
    // Value-initialised, so nothing left over in memory can pass for a reason. The tests compare
    // the message exactly, an empty one included.
    GflLoadContext context{};
    context.Path = path.c_str();
    const KitStatus s = psb ? imagekit::PsbLoad(h, &context) : imagekit::PsdLoad(h, &context);
    IoClose(h);
    return {s, context.Message};
}

// The same six pictures go through both codings with the same expected samples, since packing may
// change the bytes of the file but not the picture.
TEST(Psd, EveryModeInRawAndPackBits)
{
    for (const int compression : {0, 1})
    {
        Doc rgb;
        rgb.compression = compression;
        GflFileInformation info;
        BitmapPtr b = Load(Write("rgb.psd", Build(rgb)), 0, &info);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Type, GFL_RGB);
        // The last pixel of the picture, 10 + 3 * 7 + 7 * 5 = 66. A slip in the row or plane
        // position adds up by the far corner, where it shows best.
        EXPECT_EQ(RawSample(*b, 7, 5, 0), 10u + 21 + 35);
        EXPECT_EQ(RawSample(*b, 7, 5, 2), 90u + 21 + 35);
        EXPECT_EQ(info.ComponentsPerPixel, 3);
        EXPECT_STREQ(info.FormatName, "psd");
        EXPECT_STREQ(info.Description, "Adobe Photoshop Document");

        // RGB, alpha and a spot channel: RGBA, the spot ignored.
        Doc spot = rgb;
        // The default sample steps by 40 a channel, so the alpha at (1, 1) is 130 + 3 + 7 = 140,
        // while the spot channel there would give 180. Taking the wrong plane for alpha therefore
        // shows.
        spot.channels = 5;
        b = Load(Write("spot.psd", Build(spot)), 0, &info);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Type, GFL_RGBA);
        EXPECT_EQ(RawSample(*b, 1, 1, 3), 130u + 3 + 7);
        EXPECT_EQ(info.ComponentsPerPixel, 4);

        // 16-bit grey, stored most significant byte first, comes in host order.
        Doc grey;
        grey.compression = compression;
        grey.mode = 1;
        grey.channels = 1;
        grey.depth = 16;
        // The steps change both bytes and stay within 16 bits; the largest, at (7, 5), is 0x693B.
        // At (3, 2) the value is 0x3537, which would come out as 0x3735 with its bytes swapped.
        grey.sample = [](int, int x, int y) { return uint32_t(0x1234 + 0x101 * x + 0x1000 * y); };
        b = Load(Write("grey16.psd", Build(grey)), GFL_LOAD_ORIGINAL_DEPTH, &info);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Type, GFL_GREY);
        EXPECT_EQ(RawSample(*b, 3, 2, 0), 0x1234u + 0x303 + 0x2000);
        EXPECT_EQ(info.BitsPerComponent, 16);

        // Indexed: the colour-mode data is the palette.
        Doc indexed;
        indexed.compression = compression;
        indexed.mode = 2;
        indexed.channels = 1;
        // The palette is planar as well: 256 reds, 256 greens, 256 blues. Entry 7 therefore lies
        // at 7, 263 and 519. The other entries stay black, so a wrong index or an interleaved
        // reading does not give 200 and 50.
        indexed.colourData.assign(768, 0);
        indexed.colourData[7] = 200;
        indexed.colourData[256 + 7] = 100;
        indexed.colourData[512 + 7] = 50;
        indexed.sample = [](int, int, int) { return 7u; };
        b = Load(Write("indexed.psd", Build(indexed)));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Type, GFL_RGB);
        EXPECT_EQ(RawSample(*b, 4, 4, 0), 200u);
        EXPECT_EQ(RawSample(*b, 4, 4, 2), 50u);

        // CMYK stores 0 for full ink: no ink is white, full black ink is black.
        Doc cmyk;
        cmyk.compression = compression;
        cmyk.mode = 4;
        cmyk.channels = 4;
        // The three colour inks are absent everywhere; the black channel has no ink left of column
        // 4 and full ink from there on. So (1, 1) must be white and (6, 1) black.
        cmyk.sample = [](int c, int x, int) { return c < 3 ? 255u : (x < 4 ? 255u : 0u); };
        b = Load(Write("cmyk.psd", Build(cmyk)), 0, &info);
        ASSERT_TRUE(b);
        EXPECT_EQ(RawSample(*b, 1, 1, 0), 255u);
        EXPECT_EQ(RawSample(*b, 6, 1, 1), 0u);
        EXPECT_EQ(info.ColorModel, GFL_CM_CMYK);

        // Lab: L 100 is white, L 0 black.
        Doc lab;
        lab.compression = compression;
        lab.mode = 9;
        // The two colour channels are stored with an offset of 128, so 128 is neutral and only the
        // lightness changes, from 255 on the left to 0 on the right.
        lab.sample = [](int c, int x, int) { return c == 0 ? (x < 4 ? 255u : 0u) : 128u; };
        b = Load(Write("lab.psd", Build(lab)), 0, &info);
        ASSERT_TRUE(b);
        EXPECT_NEAR(RawSample(*b, 0, 0, 1), 255, 4);  // D50 white on an sRGB display
        EXPECT_EQ(RawSample(*b, 7, 0, 1), 0u);
        EXPECT_EQ(info.ColorModel, GFL_CM_LAB);
    }
}

// The content decides which reader takes a file; the extension may say something else. FormatName
// tells which one did.
TEST(Psd, VersionsNamesAndLargeRows)
{
    // A PSB named .psd: the PSD reader says no, the PSB reader reads it.
    Doc psb;
    psb.version = 2;
    psb.compression = 1;
    GflFileInformation info;
    BitmapPtr b = Load(Write("big.psd", Build(psb)), 0, &info);
    ASSERT_TRUE(b);
    EXPECT_STREQ(info.FormatName, "psb");
    EXPECT_EQ(RawSample(*b, 2, 3, 1), 50u + 6 + 21);
    // Refusal calls PsdLoad directly here, as its psb argument is false by default. That shows the
    // PSD reader's own refusal, which the successful Load above hides.
    EXPECT_EQ(Refusal(Build(psb)), (std::pair<KitStatus, std::string>{2, "PSD: Wrong version"}));

    // The RGB document named .tif is found by its content.
    b = Load(Write("rgb.tif", Build(Doc{})), 0, &info);
    ASSERT_TRUE(b);
    EXPECT_STREQ(info.FormatName, "psd");

    // 300,000 x 1, 20 channels, 16 bits, PackBits: a row of 12 MB.
    Doc wide;
    // Version 2 is needed for this width: a version 1 document is refused from 30001 columns on,
    // as the refusal cases below show.
    wide.version = 2;
    wide.compression = 1;
    wide.channels = 20;
    wide.depth = 16;
    wide.rows = 1;
    wide.columns = 300000;
    // The value goes up once in 1000 columns, so it names both channel and place: channel 2 at
    // column 299999 holds 2299, channel 3 at 123456 holds 3123. The largest, 19299, fits 16 bits.
    wide.sample = [](int c, int x, int) { return uint32_t(c * 1000 + (x / 1000)); };
    b = Load(Write("wide.psb", Build(wide)), GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Width, 300000);
    EXPECT_EQ(b->Type, GFL_RGBA);
    EXPECT_EQ(RawSample(*b, 299999, 0, 2), 2000u + 299);
    EXPECT_EQ(RawSample(*b, 123456, 0, 3), 3000u + 123);
}

// Each case spoils the valid default document in one respect and calls the PSD reader directly, so
// that status and reason are those of that one check.
TEST(Psd, RefusalsAndTheirReasons)
{
    struct Case
    {
        std::function<void(Doc&)> change;
        KitStatus status;
        const char* reason;
    };
    // Read errors come with an empty reason, and the test holds the reader to that. The two
    // palette cases give 10 bytes and none where 768 are needed. 57 channels and 30001 columns lie
    // one past the format's limits of 56 and 30,000.
    const Case cases[] = {
        {[](Doc& d) { d.depth = 1; }, KIT_UNSUPPORTED, "PSD: Depth only 8 bits or 16 bits"},
        {[](Doc& d) { d.depth = 32; }, KIT_UNSUPPORTED, "PSD: Depth only 8 bits or 16 bits"},
        {[](Doc& d) { d.mode = 7; }, KIT_UNSUPPORTED, "PSD: Invalid Picture Mode !"},
        {[](Doc& d) { d.compression = 2; }, KIT_UNSUPPORTED, "PSD: Compression mode not supported"},
        {[](Doc& d) { d.compression = 3; }, KIT_UNSUPPORTED, "PSD: Compression mode not supported"},
        {[](Doc& d) { d.mode = 2; d.channels = 1; d.colourData.assign(10, 1); }, KIT_READ_ERROR, ""},
        {[](Doc& d) { d.mode = 2; d.channels = 1; }, KIT_READ_ERROR, ""},
        {[](Doc& d) { d.channels = 57; }, KIT_READ_ERROR, ""},
        {[](Doc& d) { d.channels = 2; }, KIT_READ_ERROR, ""},  // fewer than RGB needs
        {[](Doc& d) { d.columns = 30001; }, KIT_READ_ERROR, ""},
    };
    for (const Case& c : cases)
    {
        // A new document for each case, so that one change does not carry over into the next.
        Doc d;
        c.change(d);
        std::vector<uint8_t> bytes = Build(d);
        EXPECT_EQ(Refusal(bytes), (std::pair<KitStatus, std::string>{c.status, c.reason}));
    }
    // Only the first byte of the signature differs; the rest is a valid document, so nothing else
    // can cause the refusal.
    std::vector<uint8_t> notPsd = Build(Doc{});
    notPsd[0] = 'X';
    EXPECT_EQ(Refusal(notPsd), (std::pair<KitStatus, std::string>{2, "PSD: Not a PSD file format!"}));
}

// Put together by hand because PackBits codes one row at a time and so never makes a packet that
// runs past it. The extra bytes must be dropped, and row 1 must still start where the size table
// says.
TEST(Psd, PackBitsPacketPastTheRowEndsAtTheRow)
{
    // Grey, 2 rows of 4 columns, PackBits.
    std::vector<uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 8, 0, 1};
    // Three empty sections, then compression 1; the sizes of the two packed rows follow, 7 and 2
    // bytes.
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, 1, 2);
    Put(b, 7, 2);  // row 0: a literal of 6 bytes where 4 fit
    Put(b, 2, 2);
    // Header 5 announces 5 + 1 = 6 literal bytes. 1 to 4 fill the row and the two nines are left
    // over; if they spilled, row 1 would begin with 9 instead of 8.
    for (uint8_t v : {5, 1, 2, 3, 4, 9, 9})
        b.push_back(v);
    // A header above 128 is a run of 257 minus its value: 0xFD is 253, so 8 is repeated 4 times.
    for (uint8_t v : {0xFD, 8})  // row 1: a run of 4
        b.push_back(v);
    BitmapPtr grey = Load(Write("cut.psd", b));
    ASSERT_TRUE(grey);
    EXPECT_EQ(RawSample(*grey, 3, 0, 0), 4u);
    EXPECT_EQ(RawSample(*grey, 0, 1, 0), 8u);
    EXPECT_EQ(RawSample(*grey, 3, 1, 0), 8u);
}

// Writes the twelve combinations of format, type and depth, reads them back, and then looks into
// the bytes for what a round trip alone would not prove.
TEST(Psd, WriterRoundTripsAndResources)
{
    const auto folder = TempFolder();
    for (const char* format : {"psd", "psb"})
        for (const GflBitmapType type : {GFL_GREY, GFL_RGB, GFL_RGBA})
            for (const int bits : {8, 16})
            {
                BitmapPtr picture = NewPicture(type, 13, 7, bits);
                FillPattern(*picture, true);
                picture->Xdpi = 300;
                picture->Ydpi = 300;
                const std::string path = (folder / (std::string("out.") + format)).string();
                ASSERT_EQ(Save(path, *picture, format), GFL_NO_ERROR);
                GflFileInformation info;
                // The original depth is asked for so that 16-bit samples come back in full and can
                // be compared exactly.
                BitmapPtr back = Load(path, GFL_LOAD_ORIGINAL_DEPTH, &info);
                ASSERT_TRUE(back);
                EXPECT_TRUE(SamePixels(*back, *picture)) << format << " " << type << " " << bits;
                EXPECT_STREQ(info.FormatName, format);
                const std::vector<uint8_t> bytes = ReadFile(path);
                // Low byte of the 2-byte mode at 24. RGBA has mode 3 as well: alpha is one more
                // channel, not a mode of its own.
                EXPECT_EQ(bytes[25], type == GFL_GREY ? 1 : 3);  // the mode
                // Resource 1005: 300, 0, 1, 1, 300, 0, 1, 1.
                const std::vector<uint8_t> resolution = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16,
                                                         1, 44, 0, 0, 0, 1, 0, 1, 1, 44, 0, 0, 0, 1, 0, 1};
                // Searched for, so the test does not depend on where among the resources it
                // stands. The bytes are the signature, id 0x03ED = 1005, an empty padded name,
                // size 16 and the values; 1, 44 is 256 + 44 = 300.
                EXPECT_NE(std::search(bytes.begin(), bytes.end(), resolution.begin(), resolution.end()), bytes.end());
            }
    // An EXIF block becomes resource 1058 without its 6-byte header.
    BitmapPtr picture = NewPicture(GFL_RGB, 4, 4, 8);
    // The record and its data come from the kit's allocators, as the picture holds them from here
    // on and the test does not free them itself.
    picture->MetaData = static_cast<GflMetaData*>(KitCalloc(1, sizeof(GflMetaData)));
    picture->MetaData->Kind = GFL_METADATA_EXIF;
    picture->MetaData->Size = 10;
    picture->MetaData->Data = static_cast<uint8_t*>(KitMalloc(10));
    // Copied by length, because the block contains zero bytes at which a string copy would stop. 6
    // bytes of header and 4 of TIFF make up the Size of 10.
    std::memcpy(picture->MetaData->Data, "Exif\0\0MM\0*", 10);
    const std::string path = (folder / "exif.psd").string();
    ASSERT_EQ(Save(path, *picture, "psd"), GFL_NO_ERROR);
    const std::vector<uint8_t> bytes = ReadFile(path);
    // Id 0x0422 is 1058, and the size is 10 - 6 = 4: the resource starts right at the TIFF byte
    // order mark.
    const std::vector<uint8_t> exif = {'8', 'B', 'I', 'M', 0x04, 0x22, 0, 0, 0, 0, 0, 4, 'M', 'M', 0, '*'};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), exif.begin(), exif.end()), bytes.end());

    // A device that takes no bytes: the writer reports a failed write.
    const GflIoSource full{"/dev/full"};
    GflSaveContext context{};
    context.Width = 64;
    context.Height = 64;
    context.ComponentsPerPixel = 3;
    context.BitsPerComponent = 8;
    context.PictureType = 16;
    EXPECT_EQ(imagekit::PsdSave(&full, &context), KIT_WRITE_ERROR);
}

// Files ImageMagick wrote (tests/imagekit/data/make-fixtures.sh), 40 x 30:
// red 6x, green 8y, blue 3(x + y); grey 5x + 2y; alpha 255 - 6x.
TEST(Psd, FilesOfAnotherWriter)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        GflBitmapType type;
        // Gives the components of one pixel; the length of the result sets how many are compared.
        std::function<std::vector<uint32_t>(int, int)> expected;
    };
    // Kept as a named function because the palette check at the end measures against the same
    // formula. At (39, 29) it gives 234, 232, 204, so no value wraps in 8 bits.
    auto rgb = [](int x, int y) { return std::vector<uint32_t>{uint32_t(6 * x), uint32_t(8 * y), uint32_t(3 * (x + y))}; };
    const Case cases[] = {
        {"psd-rgb8.psd", 0, GFL_RGB, rgb},
        {"psd-rgb8rle.psd", 0, GFL_RGB, rgb},
        {"psd-rgb8.psb", 0, GFL_RGB, rgb},
        {"psd-grey.psd", 0, GFL_GREY, [](int x, int y) { return std::vector<uint32_t>{uint32_t(5 * x + 2 * y)}; }},
        {"psd-rgba.psd", 0, GFL_RGBA,
         [](int x, int y) {
             return std::vector<uint32_t>{uint32_t(6 * x), uint32_t(8 * y), uint32_t(3 * (x + y)), uint32_t(255 - 6 * x)};
         }},
        {"psd-rgb16.psd", GFL_LOAD_ORIGINAL_DEPTH, GFL_RGB,
         [](int x, int y) {
             // The largest values, 62403, 60905 and 27200, fit 16 bits. They are compared exactly,
             // so a detour through 8 bits would fail.
             return std::vector<uint32_t>{uint32_t(1600 * x + 3), uint32_t(2100 * y + 5), uint32_t(400 * (x + y))};
         }},
    };
    for (const Case& c : cases)
    {
        GflFileInformation info;
        BitmapPtr b = Load(DataFile(c.name), c.flags, &info);
        ASSERT_TRUE(b) << c.name;
        ASSERT_EQ(b->Width, 40);
        ASSERT_EQ(b->Height, 30);
        EXPECT_EQ(b->Type, c.type) << c.name;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const std::vector<uint32_t> want = c.expected(x, y);
                for (size_t k = 0; k < want.size(); ++k)
                    ASSERT_EQ(RawSample(*b, x, y, int(k)), want[k]) << c.name << " " << x << "," << y << " " << k;
            }
    }
    // CMYK (C 6x, M 8y, Y 0, K 20) comes out close to its RGB equivalent.
    BitmapPtr cmyk = Load(DataFile("psd-cmyk.psd"));
    ASSERT_TRUE(cmyk);
    for (const auto& [x, y] : {std::pair{0, 0}, {39, 29}, {20, 10}})
    {
        // Black ink of 20 darkens all three channels by the factor 1 - 20 / 255, about 0.92. At
        // (39, 29) red is 255 - 234 = 21 before it and about 19 after; the tolerance of 3 leaves
        // room for rounding and conversion.
        const double k = 1 - 20 / 255.0;
        EXPECT_NEAR(RawSample(*cmyk, x, y, 0), 255 * (1 - 6 * x / 255.0) * k, 3) << x;
        EXPECT_NEAR(RawSample(*cmyk, x, y, 1), 255 * (1 - 8 * y / 255.0) * k, 3) << y;
        EXPECT_NEAR(RawSample(*cmyk, x, y, 2), 255 * k, 3);
    }
    // A palette document of 16 colours (its colour-mode data starts at byte
    // 30): every pixel one of them, near the formula on the whole.
    const std::vector<uint8_t> bytes = ReadFile(DataFile("psd-palette.psd"));
    // A set makes the test below one of exact membership. Byte 30 is the 26-byte header plus the
    // 4-byte length, and the planes lie 256 apart even though only 16 entries are used.
    std::set<std::vector<uint32_t>> colours;
    for (int i = 0; i < 16; ++i)
        colours.insert({bytes[size_t(30 + i)], bytes[size_t(30 + 256 + i)], bytes[size_t(30 + 512 + i)]});
    BitmapPtr palette = Load(DataFile("psd-palette.psd"));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->Type, GFL_RGB);
    double error = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const std::vector<uint32_t> got = {RawSample(*palette, x, y, 0), RawSample(*palette, x, y, 1),
                                               RawSample(*palette, x, y, 2)};
            ASSERT_EQ(colours.count(got), 1u) << x << "," << y;
            const std::vector<uint32_t> want = rgb(x, y);
            for (int k = 0; k < 3; ++k)
                error += std::abs(double(got[size_t(k)]) - double(want[size_t(k)]));
        }
    // The mean error over 3600 samples. It is loose because 16 colours can only approximate the
    // gradient, yet a mixed-up palette order should push it higher.
    EXPECT_LT(error / (40 * 30 * 3), 30.0);
}

// --- broken files ---

void Exercise(const std::string& path, const std::string& what, int variant)
{
    for (const bool thumbnail : {false, true})
    {
        // The variant only alternates the load flags, so neighbouring broken files take different
        // paths. Either outcome of a load is accepted; what is checked is the state it leaves.
        GflLoadParams p = LoadParams(variant % 2 ? GFL_LOAD_ORIGINAL_DEPTH : 0x6430);
        p.ColorModel = GFL_RGBA;
        GflBitmap* b = nullptr;
        const GflError e = thumbnail ? LoadThumbnail(path.c_str(), 16, 16, &b, &p, nullptr)
                                     : LoadBitmap(path.c_str(), &b, &p, nullptr);
        if (e != GFL_NO_ERROR)
        {
            // A failed load must leave no bitmap, since the caller would not know to free it. A
            // failing ASSERT here returns from this function only, and the corpus goes on with the
            // next file.
            ASSERT_EQ(b, nullptr) << what;
            continue;
        }
        ASSERT_EQ(imagekit::CheckBitmap(b), GFL_NO_ERROR) << what;
        FreeBitmap(b);
    }
}

// Small documents that between them cover raw and packed data, both versions, both depths and a
// palette. The corpus test compares the names indexed.psd and deep.psb to work out offsets, so a
// renamed seed needs a change there.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds()
{
    Doc raw;
    Doc packed;
    packed.compression = 1;
    packed.channels = 4;
    Doc psb;
    psb.version = 2;
    psb.compression = 1;
    psb.depth = 16;
    Doc indexed;
    indexed.mode = 2;
    indexed.channels = 1;
    indexed.colourData.assign(768, 3);
    return {{"raw.psd", Build(raw)}, {"packed.psd", Build(packed)}, {"deep.psb", Build(psb)},
            {"indexed.psd", Build(indexed)}};
}

// An indexed document's information counts the palette's colour entries, as
// the kit's other palette formats do.
TEST(Psd, IndexedInformationGivesThreeComponents)
{
    GflFileInformation info;
    BitmapPtr palette = Load(DataFile("psd-palette.psd"), 0, &info);
    ASSERT_TRUE(palette);
    EXPECT_EQ(info.ComponentsPerPixel, 3);
    EXPECT_EQ(info.BitsPerComponent, 8);
}

// An indexed document's thumbnail is its colours reduced (the indexes wait
// for the palette at the end, then go to the reduction row by row): the same
// bytes as the reduction of the loaded picture.
TEST(Psd, IndexedThumbnailReducesTheColours)
{
    BitmapPtr whole = Load(DataFile("psd-palette.psd"));
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->Width, 40);
    const GflLoadParams p = LoadParams(0);
    GflBitmap* b = nullptr;
    ASSERT_EQ(LoadThumbnail(DataFile("psd-palette.psd").c_str(), 16, 16, &b, &p, nullptr), GFL_NO_ERROR);
    // Takes ownership before the next ASSERT can leave the test.
    BitmapPtr thumbnail(b);
    ASSERT_EQ(thumbnail->Width, 16);
    // The 16 x 16 box keeps the proportions: 40 goes to 16, so 30 goes to 30 * 16 / 40 = 12.
    ASSERT_EQ(thumbnail->Height, 12);
    std::vector<uint8_t> reduced(16 * 12 * 3);
    // The source may have padded lines, hence its own BytesPerLine; the result is packed at 16 * 3
    // bytes a line, which is what the index in the comparison below counts on.
    ASSERT_EQ(imagekit::ReducePixels(whole->Data, 40, 30, int(whole->BytesPerLine), reduced.data(), 16, 12, 16 * 3, 3,
                                     8),
              GFL_NO_ERROR);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(RawSample(*thumbnail, x, y, c), reduced[size_t(y * 16 + x) * 3 + size_t(c)]) << x << "," << y;
}

TEST(PsdCorpus, TruncatedFlippedAndPatched)
{
    const auto folder = TempFolder();
    // A fixed seed gives the same flips on every run, so the round named in a failure can be
    // repeated.
    std::mt19937 random(5);
    int variant = 0;
    for (const auto& [name, seed] : Seeds())
    {
        const std::string path = (folder / name).string();
        // Every offset through the header and sections, then every seventh.
        for (size_t length = 0; length < seed.size(); length += length < 64 ? 1 : 7)
        {
            WriteFile(path, std::vector<uint8_t>(seed.begin(), seed.begin() + std::ptrdiff_t(length)));
            Exercise(path, name + " cut " + std::to_string(length), variant++);
        }
        for (int round = 0; round < 80; ++round)
        {
            // Starts again from the whole seed, so damage does not pile up over the rounds. Even
            // rounds flip one to three bits in the first 64 bytes, odd rounds anywhere.
            std::vector<uint8_t> b = seed;
            for (int i = 0; i < 1 + round % 3; ++i)
                b[random() % std::min<size_t>(b.size(), round % 2 ? b.size() : 64)] ^= uint8_t(1u << (random() % 8));
            WriteFile(path, b);
            Exercise(path, name + " flip " + std::to_string(round), variant++);
        }
        // Header fields: version, channels, rows, columns, depth, mode.
        struct Patch
        {
            size_t at;
            int bytes;
            uint64_t value;
        };
        // Offset, width and value; offset 26 is the length of the colour-mode data. Of the two
        // version patches one leaves the seed as it is, and the other leaves section lengths of
        // the wrong width for the version.
        const Patch patches[] = {{4, 2, 1}, {4, 2, 2}, {12, 2, 0}, {12, 2, 57}, {12, 2, 65535}, {14, 4, 0},
                                 {14, 4, 0x80000000u}, {14, 4, 0xFFFFFFFFu}, {18, 4, 0}, {18, 4, 0x80000000u},
                                 {18, 4, 0xFFFFFFFFu}, {22, 2, 1}, {22, 2, 32}, {24, 2, 2}, {26, 4, 0},
                                 {26, 4, 10}, {26, 4, 0xFFFFFFFFu}};
        for (const Patch& p : patches)
        {
            std::vector<uint8_t> b = seed;
            for (int i = 0; i < p.bytes; ++i)
                b[p.at + size_t(i)] = uint8_t(p.value >> (8 * (p.bytes - 1 - i)));
            WriteFile(path, b);
            Exercise(path, name + " patch " + std::to_string(p.at) + "=" + std::to_string(p.value), variant++);
        }
        // Section lengths and byte counts past the end, PackBits headers of 0x80.
        const size_t colour = 26 + 4 + (name == "indexed.psd" ? 768 : 0);
        // The resources are empty in all seeds, so the layers length follows their 4-byte length
        // directly: at 34, or at 802 behind the palette.
        const size_t layers = colour + 4;
        // One length is just below 2 GB, the other the size of the file, which ends past the file
        // because the section starts later.
        for (const uint64_t v : {uint64_t(0x7FFFFFF0), uint64_t(seed.size())})
        {
            std::vector<uint8_t> b = seed;
            for (int i = 0; i < 4; ++i)
                b[colour + size_t(i)] = uint8_t(v >> (8 * (3 - i)));
            WriteFile(path, b);
            Exercise(path, name + " resources " + std::to_string(v), variant++);
            b = seed;
            // Version 2 stores this length in 8 bytes; v is 64 bits wide so that the shift by 56
            // is defined.
            const int width = name == "deep.psb" ? 8 : 4;
            for (int i = 0; i < width; ++i)
                b[layers + size_t(i)] = uint8_t(v >> (8 * (width - 1 - i)));
            WriteFile(path, b);
            Exercise(path, name + " layers " + std::to_string(v), variant++);
        }
        // Behind the layers length and the 2-byte compression: 40 for raw.psd, 44 for deep.psb,
        // 808 for indexed.psd. In the packed seeds the table of row sizes begins here; in
        // packed.psd it is 4 * 6 * 2 = 48 bytes long.
        const size_t data = layers + (name == "deep.psb" ? 8 : 4) + 2;
        for (size_t at = data; at < std::min(seed.size(), data + 24); ++at)
            for (const uint8_t v : {uint8_t(0x80), uint8_t(0xFF), uint8_t(0x7F)})
            {
                std::vector<uint8_t> b = seed;
                b[at] = v;
                WriteFile(path, b);
                Exercise(path, name + " data " + std::to_string(at), variant++);
            }
    }
}
}  // namespace
