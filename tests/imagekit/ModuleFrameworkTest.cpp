// The format-module framework: the big-endian stream, PackBits, the statuses
// modules return, the row layouts the load framework takes (packed, B, G, R,
// planar, big-endian, palette indexes) and the rows the save framework gives.
#include "KitTestSupport.h"
#include "imagekit/CStream.h"
#include "imagekit/FormatTable.h"
#include "imagekit/KitModule.h"

using namespace kittest;

namespace
{
// The file name is fixed, so within one folder a later call takes the place of the earlier file; a
// test cannot hold two different inputs from here at once.
std::string FileWith(const std::vector<uint8_t>& bytes)
{
    const std::string path = (TempFolder() / "bytes").string();
    WriteFile(path, bytes);
    return path;
}

// Closes the handle when its Handle goes; unique_ptr skips this for a null pointer.
struct Closer
{
    void operator()(GflIoHandle* h) const { IoClose(h); }
};
using Handle = std::unique_ptr<GflIoHandle, Closer>;

// The result owns the handle. A test that passes it on to CStream::Own has to give it up with
// release(), or it would be closed twice.
Handle Open(const std::string& path, int mode)
{
    const GflIoSource source{path.c_str()};
    return Handle(IoOpen(&source, mode));
}

TEST(ModuleFramework, StreamWidthsAndPositions)
{
    const std::string path = FileWith({1, 2, 3, 4, 5});
    struct Case
    {
        int word, expectedPosition;
        int64_t value;
    };
    // The bytes 1, 2 give 1 * 256 + 2 = 258 and move the position by 2; the 32-bit width takes
    // four bytes.
    for (const Case c : {Case{16, 2, 258}, Case{32, 4, 0x01020304}})
    {
        Handle h = Open(path, GFL_IO_READ);
        ASSERT_TRUE(h);
        CStream s;
        // Declared after the handle and the stream, the guard is destroyed first: the stream loses
        // the handle before it goes itself, and the handle is closed last, by its owner.
        CStream::Borrowed lent(s, h.get());
        s.SetWordXXMsbf(c.word);
        s.SetWordXXMsbf(8);  // ignored
        EXPECT_EQ(s.StreamReadWordXXMsbf(), c.value);
        EXPECT_EQ(s.StreamTell(), c.expectedPosition);
        // Also shows that the width 8 was not taken over: the size stays 2 or 4 bytes.
        EXPECT_EQ(s.SizeOfWordXX(), c.word / 8);
    }
    {
        // Past the end: the missing bytes read as 0.
        Handle h = Open(path, GFL_IO_READ);
        CStream s;
        CStream::Borrowed lent(s, h.get());
        s.SetLongXXMsbf(64);
        // The file has five bytes; they fill the high end of the value and the three missing ones
        // leave zeros at the low end.
        EXPECT_EQ(s.StreamReadLongXXMsbf(), int64_t(0x0102030405000000));
    }

    // Longs most significant byte first, a 32-bit long the value's low half;
    // the second one filled in at its place afterwards.
    const std::string out = (TempFolder() / "out").string();
    struct LongCase
    {
        int bits;
        std::vector<uint8_t> bytes;
    };
    // From 0x0102030405060708 the 32-bit case keeps 05 06 07 08, the 64-bit case all eight bytes.
    const LongCase longs[] = {
        {32, {0x05, 0x06, 0x07, 0x08, 0x15, 0x16, 0x17, 0x18}},
        {64, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}},
    };
    for (const LongCase& c : longs)
    {
        CStream s;
        // The stream owns the handle here, unlike the borrowed ones above, and closes it in Close.
        s.Own(Open(out, GFL_IO_WRITE).release());
        s.SetLongXXMsbf(c.bits);
        // Writes at a given place have a width setting of their own, so both are set.
        s.SetLongXXMsbfAt(c.bits);
        s.StreamWriteLongXXMsbf(0x0102030405060708u);
        // A placeholder for the second long, which the next call overwrites at offset 4 or 8.
        EXPECT_EQ(s.StreamWriteLongXXMsbf(0), 0);
        s.StreamWriteLongXXMsbfAt(c.bits / 8, 0x1112131415161718u);
        // The position is the end of both longs, 8 or 16 bytes, and not the end of the long filled
        // in last.
        EXPECT_EQ(s.StreamTell(), c.bits / 4);
        // The file is closed before its bytes are read back.
        s.Close();
        EXPECT_EQ(ReadFile(out), c.bytes) << c.bits;
    }
    {
        CStream s;
        s.Own(Open(out, GFL_IO_WRITE).release());
        EXPECT_EQ(s.StreamWriteLongMsbf(0), 0);
        EXPECT_EQ(s.StreamWriteString("#?RADIANCE\n"), 1);
        // Four bytes of the long and eleven of the text, whose terminator is not written.
        EXPECT_EQ(s.StreamTell(), 15);
        // The expected return value is the last byte written, the low one of the long.
        EXPECT_EQ(s.StreamWriteLongMsbfAt(0, 0xA1B2C3D4), 0xD4);
        EXPECT_EQ(s.StreamTell(), 15);  // back where it was
        s.Close();
        const std::vector<uint8_t> bytes = ReadFile(out);
        ASSERT_EQ(bytes.size(), 15u);
        EXPECT_EQ(bytes[0], 0xA1);
        EXPECT_EQ(bytes[3], 0xD4);
        EXPECT_EQ(std::string(bytes.begin() + 4, bytes.end()), "#?RADIANCE\n");
    }
}

// A stream given back by its guard leaves the kit's file open: the next
// reader of the same handle still reads it.
TEST(ModuleFramework, LentHandleStaysOpen)
{
    const std::string path = FileWith({9, 8, 7, 6});
    Handle h = Open(path, GFL_IO_READ);
    {
        CStream s;
        CStream::Borrowed lent(s, h.get());
        EXPECT_EQ(s.StreamReadWord16Msbf(), 0x0908);
    }  // the stream goes with its guard
    // The kit's handle goes on at byte 2, where the stream stopped: the two share one position.
    EXPECT_EQ(IoReadWordMsbf(h.get()), 0x0706);
    EXPECT_EQ(IoSeek64(h.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(IoReadLongMsbf(h.get()), 0x09080706u);
}

// A control byte n below 128 is followed by n + 1 literal bytes; above 128, the next byte is
// repeated 257 - n times. Each case gives the input, the number of bytes wanted, the status, the
// output and the number of input bytes used. Status 4 means that the input ended before count
// bytes were made.
TEST(ModuleFramework, PackBits)
{
    struct Case
    {
        std::vector<uint8_t> in;
        size_t count;
        int status;
        std::vector<uint8_t> out;
        int64_t consumed;
    };
    const Case cases[] = {
        {{2, 10, 11, 12}, 3, 0, {10, 11, 12}, 4},                       // literal
        {{0xFE, 7}, 3, 0, {7, 7, 7}, 2},                                // run of 257 - 254
        {{0xFD, 7}, 2, 0, {7, 7}, 2},                                   // run past count: cut
        {{3, 1, 2, 3, 4, 0xFF, 5}, 2, 0, {1, 2}, 5},                    // literal past count: rest passed over
        {{128, 128, 0, 42}, 1, 0, {42}, 4},                             // 128 does nothing
        {{0xFE, 7}, 5, 4, {7, 7, 7, 0, 0}, 2},                          // file ends
        {{4, 1, 2}, 5, 4, {1, 2, 0, 0, 0}, 3},                          // literal cut by the end
    };
    for (const Case& c : cases)
    {
        const std::string path = FileWith(c.in);
        Handle h = Open(path, GFL_IO_READ);
        // Four spare zero bytes follow the output. The cut run {0xFD, 7} would leave a 7 in the
        // first of them if the decoder wrote all four copies instead of two.
        std::vector<uint8_t> out(c.count + 4, 0);
        EXPECT_EQ(PackBitsDecode(h.get(), out.data(), c.count), c.status);
        if (c.status == 0)
        {
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + std::ptrdiff_t(c.count)), c.out);
        }
        EXPECT_EQ(out[c.count], 0) << "wrote past count";
        // The position matters to whoever reads on: a literal of four bytes is passed over in
        // full, ending at 5, though two bytes were wanted, and the 0xFF after it stays unread.
        EXPECT_EQ(IoTell64(h.get()), c.consumed);
    }
}

// --- a test module whose behaviour each case sets ---

struct Script
{
    KitStatus result = KIT_OK;
    int rowsGiven = -1;  // -1: all
    GflLoadDescription d{};
    // One row of bytes, delivered again for each row of the picture.
    std::vector<uint8_t> row;
    // Not owned: the table has to stay alive until the load is over.
    const uint8_t* palette = nullptr;
};
// The reader is a plain function without a parameter for test data, so its instructions come
// through this global. Tests assign a fresh Script{} before filling it in, so that nothing is left
// from an earlier case.
Script g_script;

// Plays a module in the order of a real load: BeginLoad with the description, PutLines for each
// row, EndLoad, then the status. The scripted status is returned whatever was delivered, which
// lets a case claim KIT_OK after 2 of 4 rows.
KitStatus ScriptedReader(GflIoHandle*, GflLoadContext* context)
{
    // This status comes before BeginLoad, as from a module that does not recognise the file; the
    // other scripted ones come after the rows.
    if (g_script.result == KIT_NOT_THIS_FORMAT)
        return KIT_NOT_THIS_FORMAT;
    // A refusal by the framework is passed on as the module's own status, and no row is delivered.
    if (const KitStatus s = BeginLoad(context, &g_script.d))
        return s;
    const int rows = g_script.rowsGiven < 0 ? g_script.d.Height : g_script.rowsGiven;
    for (int y = 0; y < rows; ++y)
        if (PutLines(context, -1, g_script.row.data()))
            break;
    EndLoad(context, g_script.palette ? 0x110 : 0, 8, g_script.palette);
    return g_script.result;
}

// InitLoadInfo has to run first, since it sets up the description that the arguments then
// overwrite. Fields without an argument here, such as ColorModel and FileWidth, are set by the
// tests afterwards.
GflLoadDescription Describe(int width, int height, int components, int bits, uint32_t flags, size_t rowBytes)
{
    GflLoadDescription d;
    InitLoadInfo(&d);
    d.Width = width;
    d.Height = height;
    d.ComponentsPerPixel = uint16_t(components);
    d.BitsPerComponent = uint16_t(bits);
    d.Flags = flags;
    d.BytesPerLine = uint32_t(rowBytes);
    return d;
}

TEST(ModuleFramework, StatusesBecomeKitCodes)
{
    const std::string path = FileWith({0});
    struct Case
    {
        KitStatus status;
        int rows;
        GflError code;
    };
    // The number 7 stands for a status without a name here and is reported as a read error.
    const Case cases[] = {
        {KIT_OK, -1, GFL_NO_ERROR},
        {KIT_NO_MEMORY, -1, GFL_ERROR_NO_MEMORY},
        {KIT_NOT_THIS_FORMAT, -1, GFL_ERROR_UNKNOWN_FORMAT},
        {KIT_OPEN_FAILED, -1, GFL_ERROR_FILE_OPEN},
        {KIT_READ_ERROR, -1, GFL_ERROR_FILE_READ},
        {KIT_CANNOT_CREATE, -1, GFL_ERROR_FILE_CREATE},
        {KIT_WRITE_ERROR, -1, GFL_ERROR_FILE_WRITE},
        {KIT_UNSUPPORTED, -1, GFL_ERROR_UNKNOWN_FORMAT},
        {7, -1, GFL_ERROR_FILE_READ},
        {KIT_OK, 2, GFL_ERROR_FILE_READ},  // success claimed after half the rows
        {KIT_READ_ERROR, 2, GFL_ERROR_FILE_READ},
    };
    for (const Case& c : cases)
    {
        g_script = Script{};
        g_script.result = c.status;
        g_script.rowsGiven = c.rows;
        g_script.d = Describe(4, 4, 3, 8, 0, 12);
        g_script.row.assign(12, 100);
        // Starts as a non-null pointer that is not a bitmap, so the check below fails if an
        // unsuccessful load leaves the result untouched instead of setting it to null.
        GflBitmap* b = reinterpret_cast<GflBitmap*>(&g_script);
        EXPECT_EQ(imagekit::LoadWithModule(path.c_str(), ScriptedReader, nullptr, 0, 0, &b, nullptr), c.code)
            << c.status << " rows " << c.rows;
        BitmapPtr owned(b);
        EXPECT_EQ(b != nullptr, c.code == GFL_NO_ERROR);
    }
    // The record limit: refused at BeginLoad with status 1.
    g_script = Script{};
    // 40000 x 40000 pixels of 3 samples with 2 bytes each come to 9.6 billion bytes. The row stays
    // empty, as the refusal comes before any PutLines.
    g_script.d = Describe(40000, 40000, 3, 16, 0, 240000);
    GflBitmap* b = nullptr;
    GflLoadParams keep = LoadParams(GFL_LOAD_ORIGINAL_DEPTH);
    EXPECT_EQ(imagekit::LoadWithModule(path.c_str(), ScriptedReader, &keep, 0, 0, &b, nullptr), GFL_ERROR_NO_MEMORY);
    EXPECT_EQ(b, nullptr);
}

TEST(ModuleFramework, RowLayoutsBecomeRecords)
{
    const std::string path = FileWith({0});
    struct Case
    {
        const char* what;
        GflLoadDescription d;
        std::vector<uint8_t> row;
        uint32_t params;
        GflBitmapType type;
        std::vector<uint32_t> firstPixel;  // samples of pixel 0 in the record
        std::vector<uint32_t> secondPixel;
    };
    // In the planar RGB row the samples of a plane lie together: 1, 2 are red, 3, 4 green, 5, 6
    // blue, so pixel 0 is 1, 3, 5. Grey with alpha becomes RGBA with the grey value in the three
    // colour samples. The 16-bit cases keep their depth, so that whole values such as 0x1234 can
    // be compared.
    const Case cases[] = {
        {"packed BGR", Describe(2, 1, 1, 24, GFL_ROW_BGR, 6), {1, 2, 3, 4, 5, 6}, 0, GFL_RGB, {3, 2, 1}, {6, 5, 4}},
        {"packed RGBA", Describe(2, 1, 1, 32, 0, 8), {1, 2, 3, 4, 5, 6, 7, 8}, 0, GFL_RGBA, {1, 2, 3, 4}, {5, 6, 7, 8}},
        {"planar RGB", Describe(2, 1, 3, 8, GFL_ROW_PLANAR, 6), {1, 2, 3, 4, 5, 6}, 0, GFL_RGB, {1, 3, 5}, {2, 4, 6}},
        {"big-endian 16", Describe(2, 1, 1, 16, GFL_ROW_BIG_ENDIAN16 | 0, 4), {0x12, 0x34, 0xAB, 0xCD},
         GFL_LOAD_ORIGINAL_DEPTH, GFL_GREY, {0x1234}, {0xABCD}},
        {"planar big-endian grey alpha", Describe(2, 1, 2, 16, GFL_ROW_PLANAR | GFL_ROW_BIG_ENDIAN16, 8),
         {0, 1, 0, 2, 0xFF, 0xFF, 0, 0}, GFL_LOAD_ORIGINAL_DEPTH, GFL_RGBA, {1, 1, 1, 0xFFFF}, {2, 2, 2, 0}},
    };
    for (Case c : cases)
    {
        // Holds for the "big-endian 16" case alone, which is to load as GFL_GREY; the loop copies
        // each case so that it can be changed here.
        if (c.d.ComponentsPerPixel == 1 && c.d.BitsPerComponent == 16)
            c.d.ColorModel = GFL_CM_GREY;
        g_script = Script{};
        g_script.d = c.d;
        g_script.row = c.row;
        const GflLoadParams p = LoadParams(c.params);
        GflBitmap* b = nullptr;
        ASSERT_EQ(imagekit::LoadWithModule(path.c_str(), ScriptedReader, &p, 0, 0, &b, nullptr), GFL_NO_ERROR)
            << c.what;
        BitmapPtr owned(b);
        EXPECT_EQ(b->Type, c.type) << c.what;
        for (size_t k = 0; k < c.firstPixel.size(); ++k)
        {
            EXPECT_EQ(RawSample(*b, 0, 0, int(k)), c.firstPixel[k]) << c.what << " " << k;
            EXPECT_EQ(RawSample(*b, 1, 0, int(k)), c.secondPixel[k]) << c.what << " " << k;
        }
    }
}

TEST(ModuleFramework, PaletteIndexesAndThumbnailFitting)
{
    const std::string path = FileWith({0});
    // Three tables of 256 bytes, red, green and blue one after the other, so entry 5 has its green
    // at 256 + 5.
    std::vector<uint8_t> palette(768, 0);
    palette[5] = 200;        // red of entry 5
    palette[256 + 5] = 100;  // green
    palette[512 + 9] = 50;   // blue of entry 9
    g_script = Script{};
    g_script.d = Describe(2, 1, 1, 8, 0, 2);
    // One 8-bit component under the RGB model: the samples are palette indexes, if EndLoad gets a
    // palette.
    g_script.d.ColorModel = GFL_CM_RGB;
    g_script.row = {5, 9};
    g_script.palette = palette.data();
    GflBitmap* b = nullptr;
    ASSERT_EQ(imagekit::LoadWithModule(path.c_str(), ScriptedReader, nullptr, 0, 0, &b, nullptr), GFL_NO_ERROR);
    BitmapPtr indexed(b);
    EXPECT_EQ(b->Type, GFL_RGB);
    EXPECT_EQ(RawSample(*b, 0, 0, 0), 200u);
    EXPECT_EQ(RawSample(*b, 0, 0, 1), 100u);
    EXPECT_EQ(RawSample(*b, 1, 0, 2), 50u);
    // Without a palette the indexes read as grey.
    g_script.palette = nullptr;
    ASSERT_EQ(imagekit::LoadWithModule(path.c_str(), ScriptedReader, nullptr, 0, 0, &b, nullptr), GFL_NO_ERROR);
    // Frees the bitmap of the first load and takes over the new one.
    indexed.reset(b);
    EXPECT_EQ(RawSample(*b, 1, 0, 0), 9u);
    EXPECT_EQ(RawSample(*b, 1, 0, 2), 9u);

    // A module delivering 96 x 96 for an 800 x 400 file: fitted by the file's proportions.
    g_script = Script{};
    // The file's proportions decide, not those of the delivered square: 96 * 400 / 800 = 48 rows.
    // With 77 in every sample, scaling cannot change the value checked.
    g_script.d = Describe(96, 96, 3, 8, 0, 288);
    g_script.d.FileWidth = 800;
    g_script.d.FileHeight = 400;
    g_script.d.FileBits = 32;
    g_script.row.assign(288, 77);
    GflFileInformation info;
    ASSERT_EQ(imagekit::LoadWithModule(path.c_str(), ScriptedReader, nullptr, 96, 96, &b, &info), GFL_NO_ERROR);
    BitmapPtr thumb(b);
    EXPECT_EQ(b->Width, 96);
    EXPECT_EQ(b->Height, 48);
    EXPECT_EQ(RawSample(*b, 50, 30, 1), 77u);
    // The information describes the file, 800 wide with 32 bits, and not the 96 x 96 picture of 8
    // bits that was delivered.
    EXPECT_EQ(info.Width, 800);
    EXPECT_EQ(info.BitsPerComponent, 32);
    EXPECT_STREQ(info.Description, "Test module");
}
}  // namespace
