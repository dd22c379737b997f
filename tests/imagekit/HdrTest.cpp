// Radiance HDR: RGBE conversions both ways, the header rules, flat and
// run-length scanlines, the run-length encoder, 8-bit and float loads,
// thumbnails by row and column steps, saves of every depth.
#include "KitTestSupport.h"
#include "imagekit/HdrFormat.h"

#include <cmath>
#include <limits>

using namespace kittest;

namespace
{
// A given resolution replaces the whole last line, line feed included, and width and height are
// then unused. That lets a test leave the line feed out.
std::vector<uint8_t> Header(int width, int height, const char* resolution = nullptr)
{
    std::string text = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
    text += resolution ? resolution : ("-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n");
    return std::vector<uint8_t>(text.begin(), text.end());
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// A run-length scanline of width pixels all equal to rgbe.
std::vector<uint8_t> RleScanline(int width, const uint8_t rgbe[4])
{
    std::vector<uint8_t> s = {2, 2, uint8_t(width >> 8), uint8_t(width & 0xFF)};
    for (int c = 0; c < 4; ++c)
        for (int left = width; left > 0;)
        {
            // 127 is the longest run, since 128 + 127 = 255 fills the count byte. A width of 200
            // gives runs of 127 and 73, with the counts 255 and 201.
            const int n = std::min(left, 127);
            s.push_back(uint8_t(128 + n));
            s.push_back(rgbe[c]);
            left -= n;
        }
    return s;
}

std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = (TempFolder() / name).string();
    WriteFile(path, bytes);
    return path;
}

// Loads a file and hands the picture to out. out is reset on failure too, so a test can reuse one
// holder and still see that a refused file produced no picture.
GflError LoadHdr(const std::string& path, uint32_t flags, BitmapPtr* out, GflFileInformation* info = nullptr)
{
    const GflLoadParams p = LoadParams(flags);
    GflBitmap* b = nullptr;
    GflFileInformation local;
    const GflError e = LoadBitmap(path.c_str(), &b, &p, info ? info : &local);
    out->reset(b);
    return e;
}

float FloatSample(const GflBitmap& b, int x, int y, int c)
{
    return float(Sample(b, x, y, c));
}

TEST(Hdr, RgbeConversions)
{
    float r, g, b;
    const uint8_t half[4] = {128, 64, 32, 129};
    // A colour byte stands for byte * 2^(E - 136). With E = 129 the scale is 1/128, so 128, 64 and
    // 32 become 1, 0.5 and 0.25.
    IOHdr::RgbeToFloat(half, &r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.25f);
    // An exponent of 0 means black, whatever the colour bytes hold.
    const uint8_t black[4] = {200, 100, 50, 0};
    IOHdr::RgbeToFloat(black, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0.0f);

    uint8_t rgbe[4];
    // The largest component sets the exponent: 1.0 = 0.5 * 2^1 gives E = 128 + 1 and a byte of 0.5
    // * 256 = 128.
    IOHdr::FloatToRgbe(1.0f, 0.5f, 0.25f, rgbe);
    EXPECT_EQ(std::vector<uint8_t>(rgbe, rgbe + 4), (std::vector<uint8_t>{128, 64, 32, 129}));
    // Negative and not-a-number components are dark, infinity the brightest value.
    IOHdr::FloatToRgbe(-3.0f, 0.5f, std::nanf(""), rgbe);
    EXPECT_EQ(std::vector<uint8_t>(rgbe, rgbe + 4), (std::vector<uint8_t>{0, 128, 0, 128}));
    IOHdr::FloatToRgbe(-1.0f, -2.0f, std::nanf(""), rgbe);
    EXPECT_EQ(std::vector<uint8_t>(rgbe, rgbe + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    IOHdr::FloatToRgbe(std::numeric_limits<float>::infinity(), 1.0f, 0.0f, rgbe);
    EXPECT_EQ(rgbe[0], 255);
    EXPECT_EQ(rgbe[3], 255);
    EXPECT_LT(rgbe[1], 2);
}

TEST(Hdr, SmallFilesHeadersAndScanlines)
{
    // Despite the name, this decodes to 1.0, 0.5 and 0.25, so swapped channels show up.
    const uint8_t grey[4] = {128, 64, 32, 129};
    // A whole 16 x 16 file of about 200 bytes loads.
    std::vector<uint8_t> small = Header(16, 16);
    for (int y = 0; y < 16; ++y)
        Append(small, RleScanline(16, grey));
    EXPECT_LT(small.size(), 300u);
    BitmapPtr b;
    GflFileInformation info;
    ASSERT_EQ(LoadHdr(Write("small.hdr", small), GFL_LOAD_ORIGINAL_DEPTH, &b, &info), GFL_NO_ERROR);
    EXPECT_EQ(b->Width, 16);
    EXPECT_EQ(b->BitsPerComponent, 32);
    // The last pixel comes out right only if the rows before it used up exactly their own bytes.
    EXPECT_EQ(FloatSample(*b, 15, 15, 0), 1.0f);
    EXPECT_EQ(FloatSample(*b, 15, 15, 2), 0.25f);
    EXPECT_EQ(info.BitsPerComponent, 32);
    EXPECT_EQ(info.ComponentsPerPixel, 3);
    EXPECT_STREQ(info.FormatName, "hdri");

    // Bottom-up or right-to-left rows, missing sizes and sizes below 1 are refused.
    for (const char* resolution : {"+Y 16 +X 16\n", "-Y 16 -X 16\n", "-Y 0 +X 16\n", "-Y 16 +X -1\n",
                                   "-Y 16 +X 99999999999\n", "-Y  +X 16\n", "-Y 16 +X 16"})
    {
        std::vector<uint8_t> bytes = Header(16, 16, resolution);
        // 1024 bytes are the full flat data of a 16 x 16 picture, so a refusal comes from the
        // header and not from a short file.
        Append(bytes, std::vector<uint8_t>(16 * 16 * 4, 1));
        EXPECT_EQ(LoadHdr(Write("bad.hdr", bytes), 0, &b), GFL_ERROR_UNKNOWN_FORMAT) << resolution;
        EXPECT_FALSE(b);
    }

    // A run-length scanline of another width: a read error.
    std::vector<uint8_t> wrong = Header(16, 2);
    Append(wrong, RleScanline(16, grey));
    Append(wrong, RleScanline(17, grey));
    EXPECT_EQ(LoadHdr(Write("wrong.hdr", wrong), 0, &b), GFL_ERROR_FILE_READ);

    // A flat scanline between run-length ones; 8-bit output cuts at 255 in R, G, B order.
    const uint8_t bright[4] = {128, 128, 64, 130};  // 2.0, 2.0, 1.0
    // The width is 9 because rows below 8 pixels have no run-length form. Row 1 starts with 128,
    // 128 instead of 2, 2, which marks it as flat.
    std::vector<uint8_t> mixed = Header(9, 3);
    Append(mixed, RleScanline(9, grey));
    for (int x = 0; x < 9; ++x)
        Append(mixed, {bright[0], bright[1], bright[2], bright[3]});
    Append(mixed, RleScanline(9, grey));
    ASSERT_EQ(LoadHdr(Write("mixed.hdr", mixed), 0, &b), GFL_NO_ERROR);
    EXPECT_EQ(b->BitsPerComponent, 8);
    EXPECT_EQ(b->Type, GFL_RGB);
    EXPECT_EQ(RawSample(*b, 4, 0, 0), 255u);
    EXPECT_EQ(RawSample(*b, 4, 0, 1), 127u);  // 0.5 * 255, truncated
    // 0.25 * 255 = 63.75, cut to 63.
    EXPECT_EQ(RawSample(*b, 4, 0, 2), 63u);
    EXPECT_EQ(RawSample(*b, 8, 1, 0), 255u);
    EXPECT_EQ(RawSample(*b, 8, 1, 2), 255u);
    // Row 2 is right only if the flat row before it took exactly 9 * 4 = 36 bytes.
    EXPECT_EQ(RawSample(*b, 0, 2, 1), 127u);

    // PNG bytes named .hdr: the HDR row says no, the content decides.
    BitmapPtr png = NewPicture(GFL_RGB, 5, 4, 8);
    FillPattern(*png, false);
    const std::string named = (TempFolder() / "x.hdr").string();
    ASSERT_EQ(Save(named, *png, "png"), GFL_NO_ERROR);
    ASSERT_EQ(LoadHdr(named, 0, &b, &info), GFL_NO_ERROR);
    EXPECT_TRUE(SamePixels(*b, *png));
    EXPECT_STREQ(info.FormatName, "png");
}

TEST(Hdr, RunLengthEncoder)
{
    struct Case
    {
        std::vector<uint8_t> in, out;
    };
    // A count above 128 is a run of count - 128 bytes, a smaller one a literal. In the last case
    // 1, 2 become a literal of 2, the four 3s become 132, 3, and the remaining 4 a literal of 1.
    const Case cases[] = {
        {{5, 5, 5, 5, 5}, {133, 5}},
        {{1, 2, 3}, {3, 1, 2, 3}},
        {{7, 7, 9, 9, 9, 9}, {130, 7, 132, 9}},
        {{1, 2, 3, 3, 3, 3, 4}, {2, 1, 2, 132, 3, 1, 4}},
    };
    const std::string path = (TempFolder() / "rle").string();
    for (const Case& c : cases)
    {
        {
            // The encoder lives in its own block, so it is destroyed before ReadFile opens the
            // file it wrote.
            IOHdr hdr;
            const GflIoSource source{path.c_str()};
            hdr.Own(IoOpen(&source, GFL_IO_WRITE));
            ASSERT_EQ(hdr.WriteRleBytes(c.in.data(), int(c.in.size())), KIT_OK);
        }
        EXPECT_EQ(ReadFile(path), c.out);
    }
}

// A count byte of 128 starts a literal of 128 bytes, the longest one; the
// writer makes them for every row of 128 pixels or more without runs.
TEST(Hdr, LiteralPacketsOf128Bytes)
{
    // Written by hand: one row of 128 pixels, each component a single literal.
    std::vector<uint8_t> bytes = Header(128, 1);
    Append(bytes, {2, 2, 0, 128});
    for (int c = 0; c < 4; ++c)
    {
        // The third and fourth components repeat one value and are still stored as literals: the
        // reader has to follow the count, not the content.
        bytes.push_back(128);
        for (int x = 0; x < 128; ++x)
            bytes.push_back(uint8_t(c == 0 ? 255 - x : c == 1 ? x : c == 2 ? 7 : 136));  // E 136: scale 1
    }
    BitmapPtr b;
    ASSERT_EQ(LoadHdr(Write("literal.hdr", bytes), GFL_LOAD_ORIGINAL_DEPTH, &b), GFL_NO_ERROR);
    ASSERT_EQ(b->Width, 128);
    for (const int x : {0, 1, 64, 127})
    {
        EXPECT_EQ(FloatSample(*b, x, 0, 0), float(255 - x)) << x;
        EXPECT_EQ(FloatSample(*b, x, 0, 1), float(x)) << x;
        EXPECT_EQ(FloatSample(*b, x, 0, 2), 7.0f) << x;
    }

    // Saved: a row of 200 pixels whose colour bytes never repeat next to each
    // other becomes literals of 128 and 72 bytes, and reads back the same.
    // Components in [0.5, 1) take exponent 128 and byte = value x 256.
    const int width = 200;
    // The steps for the three components are 37, 53 and 69, none a multiple of 128, so
    // neighbouring bytes differ. Results lie in 128 to 255; x = 4, c = 0 gives 128 + 148 % 128 =
    // 148.
    auto byteOf = [](int x, int c) { return 128 + (x * (37 + 16 * c)) % 128; };
    BitmapPtr picture = NewPicture(GFL_RGB, width, 1, 32);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
        {
            const float v = float(byteOf(x, c)) / 256;
            std::memcpy(picture->Data + size_t(x * 3 + c) * 4, &v, 4);
        }
    const std::string path = (TempFolder() / "row.hdr").string();
    ASSERT_EQ(Save(path, *picture, "hdri", -1, 1), GFL_NO_ERROR);
    const std::vector<uint8_t> saved = ReadFile(path);
    const std::string text(saved.begin(), saved.end());
    const size_t data = text.find("+X 200\n") + 7;
    // The second literal's count sits behind the marker, the first count and its 128 bytes; the
    // file must reach that far before it is indexed.
    ASSERT_GE(saved.size(), data + 4 + 1 + 128 + 1);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + std::ptrdiff_t(data), saved.begin() + std::ptrdiff_t(data) + 5),
              (std::vector<uint8_t>{2, 2, 0, 200, 128}));
    EXPECT_EQ(saved[data + 4 + 1 + 128], 72);
    ASSERT_EQ(LoadHdr(path, GFL_LOAD_ORIGINAL_DEPTH, &b), GFL_NO_ERROR);
    // The comparison can be exact because each value times 256 is a whole byte, so the encoding
    // loses nothing.
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(FloatSample(*b, x, 0, c), float(byteOf(x, c)) / 256) << x << "," << c;
}

TEST(Hdr, SavesRoundTripAndChooseTheirScanlines)
{
    const auto folder = TempFolder();
    // The widths lie on either side of 8, the smallest the run-length form allows, so only width
    // 10 with compression 1 may produce it.
    for (const int width : {10, 7})
        for (const int compression : {0, 1})
        {
            BitmapPtr picture = NewPicture(GFL_RGB, width, 3, 32);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                    {
                        // The components differ strongly: pixel 0, 0 holds 0.01, 4.08 and 15.55.
                        // The dim ones have to share the bright one's exponent, where they lose
                        // the most precision.
                        const float v = 0.01f + 0.37f * float(x + 2 * y + c) * float(1 + c * 10);
                        std::memcpy(picture->Data + size_t(y) * picture->BytesPerLine + size_t(x * 3 + c) * 4, &v, 4);
                    }
            const std::string path = (folder / "out.hdr").string();
            ASSERT_EQ(Save(path, *picture, "hdri", -1, compression), GFL_NO_ERROR);
            const std::vector<uint8_t> bytes = ReadFile(path);
            const std::string text(bytes.begin(), bytes.end());
            EXPECT_EQ(text.rfind("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 3 +X " + std::to_string(width) + "\n", 0), 0u);
            const size_t data = text.find('\n', text.find("+X")) + 1;
            // A flat file cannot pass for a run-length one here: the first red value, 0.01 under
            // the exponent of 15.55, is stored as 0 and not 2.
            const bool rle = bytes[data] == 2 && bytes[data + 1] == 2;
            EXPECT_EQ(rle, width == 10 && compression == 1) << width << " " << compression;
            BitmapPtr back;
            ASSERT_EQ(LoadHdr(path, GFL_LOAD_ORIGINAL_DEPTH, &back), GFL_NO_ERROR);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                    {
                        const float want = float(Sample(*picture, x, y, c));
                        // RGBE keeps 8 bits of the largest component's mantissa.
                        const float brightest = std::max({FloatSample(*picture, x, y, 0), FloatSample(*picture, x, y, 1),
                                                          FloatSample(*picture, x, y, 2)});
                        // The brightest byte is at least 128, so one step is at most brightest /
                        // 128. For 15.55 the step is 1/16 and the tolerance about 0.12.
                        ASSERT_NEAR(FloatSample(*back, x, y, c), want, brightest / 128) << x << "," << y;
                    }
        }

    // 8-bit and 16-bit pictures save their values on the 0..1 scale (grey as grey colour).
    BitmapPtr grey = NewPicture(GFL_GREY, 12, 2, 8);
    std::memset(grey->Data, 51, size_t(grey->BytesPerLine) * 2);  // 0.2
    BitmapPtr deep = NewPicture(GFL_RGBA, 12, 2, 16);
    // The bound is two rows of BytesPerLine bytes, divided by 2 bytes a sample, so alpha is filled
    // too. 13107 / 65535 = 0.2.
    for (size_t i = 0; i < size_t(deep->BytesPerLine) * 2 / 2; ++i)
        reinterpret_cast<uint16_t*>(deep->Data)[i] = 13107;  // 0.2
    for (GflBitmap* picture : {grey.get(), deep.get()})
    {
        const std::string path = (folder / "eight.hdr").string();
        ASSERT_EQ(Save(path, *picture, "hdri"), GFL_NO_ERROR);
        BitmapPtr back;
        ASSERT_EQ(LoadHdr(path, GFL_LOAD_ORIGINAL_DEPTH, &back), GFL_NO_ERROR);
        // 0.2 is stored with exponent 126 in steps of 1/1024, so 0.002 leaves room for rounding.
        EXPECT_NEAR(FloatSample(*back, 11, 1, 0), 0.2f, 0.002f);
        EXPECT_NEAR(FloatSample(*back, 11, 1, 2), 0.2f, 0.002f);
    }
}

TEST(Hdr, ThumbnailsTakeRowAndColumnSteps)
{
    const auto folder = TempFolder();
    // 8000 x 4000: every row run-length encoded, the left half dark, the right bright.
    const std::string path = (folder / "big.hdr").string();
    {
        // A row takes 4 + 4 * 64 * 2 = 516 bytes, so the file is about 2 MB, where flat rows would
        // need 128 MB. The block releases the buffer before the thumbnail is made.
        std::vector<uint8_t> bytes = Header(8000, 4000);
        std::vector<uint8_t> line = {2, 2, 8000 >> 8, 8000 & 0xFF};
        const uint8_t rgbe[2][4] = {{64, 64, 64, 128}, {128, 128, 128, 129}};  // 0.25 and 1.0
        // Each component is stored whole before the next, so its dark half and bright half follow
        // each other, as 32 runs of 125 each. 125 divides 4000 evenly, so no shorter run is left
        // over.
        for (int c = 0; c < 4; ++c)
            for (int half = 0; half < 2; ++half)
                for (int left = 4000; left > 0; left -= 125)
                {
                    line.push_back(128 + 125);
                    line.push_back(rgbe[half][c]);
                }
        for (int y = 0; y < 4000; ++y)
            Append(bytes, line);
        WriteFile(path, bytes);
    }
    GflLoadParams p = LoadParams(0x6430);
    p.ColorModel = GFL_RGBA;
    GflBitmap* b = nullptr;
    GflFileInformation info;
    ASSERT_EQ(LoadThumbnail(path.c_str(), 96, 96, &b, &p, &info), GFL_NO_ERROR);
    BitmapPtr thumb(b);
    // The wider side fills the box: 8000 shrinks to 96 and 4000 * 96 / 8000 = 48. info keeps the
    // size and depth of the file, not of the thumbnail.
    EXPECT_EQ(thumb->Width, 96);
    EXPECT_EQ(thumb->Height, 48);
    EXPECT_EQ(info.Width, 8000);
    EXPECT_EQ(info.Height, 4000);
    EXPECT_EQ(info.BitsPerComponent, 32);
    // Columns 5 and 90 lie well away from the edge between the halves, at column 48. 0.25 * 255 is
    // cut to 63.
    EXPECT_NEAR(RawSample(*thumb, 5, 20, 0), 63, 2);
    EXPECT_NEAR(RawSample(*thumb, 90, 20, 0), 255, 2);
    // RGBE carries no alpha, so the requested RGBA model gets an opaque one.
    EXPECT_EQ(RawSample(*thumb, 90, 20, 3), 255u);

    // A picture smaller than the box comes whole.
    std::vector<uint8_t> small = Header(50, 40);
    const uint8_t one[4] = {128, 128, 128, 129};
    for (int y = 0; y < 40; ++y)
        Append(small, RleScanline(50, one));
    const std::string smallPath = (folder / "small.hdr").string();
    WriteFile(smallPath, small);
    // b can be overwritten here because thumb owns the first thumbnail; the reset below frees that
    // one and takes over the new one.
    ASSERT_EQ(LoadThumbnail(smallPath.c_str(), 96, 96, &b, &p, &info), GFL_NO_ERROR);
    thumb.reset(b);
    EXPECT_EQ(thumb->Width, 50);
    EXPECT_EQ(thumb->Height, 40);
}
}  // namespace
