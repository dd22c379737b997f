// Photoshop documents. Every size and section length of the header is checked
// against fixed limits and the file's own size before anything is allocated;
// positions are 64-bit. The writer checks every write and seek.
#include "imagekit/PsdFormat.h"

#include "imagekit/FormatTable.h"
#include "imagekit/PixelConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <tiffio.h>

namespace
{
// Reads the merged picture of a Photoshop document into a load context and writes flat documents
// from a save context. Loading checks the header, steps over the sections up to the pixel data,
// and builds a table of where each channel row starts. Rows are then read in bands, converted to
// RGB if they are CMYK or Lab, and passed on one at a time. These steps share the stream position
// and the header members, so their order is fixed. Saving writes the header, fills in the resource
// length afterwards, then writes the channels one after another. The large-document classes change
// only field widths, version and size limit.
constexpr int64_t kBandBytes = 10 * 1024 * 1024;
constexpr int kMaxChannels = 56;

// Colour channels of a mode: 1 grey, duotone, indexed (and bitmap); 3 RGB and
// Lab; 4 CMYK.
int ColourChannels(int mode)
{
    return mode == 3 || mode == 9 ? 3 : mode == 4 ? 4 : 1;
}

// Indexed pictures fall to the default, since their palette holds RGB colours. CMYK and Lab keep
// their stored model here even though LoadComposite delivers their pixels as RGB.
uint16_t PsdModeToColorModel(int mode)
{
    switch (mode)
    {
    case 0:
    case 1:
        return GFL_CM_GREY;
    case 4:
        return GFL_CM_CMYK;
    case 9:
        return GFL_CM_LAB;
    default:
        return GFL_CM_RGB;
    }
}

// CIE Lab to RGB through libtiff's helpers, as the TIFF reader turns Lab
// pictures into RGB: an sRGB display and Photoshop's D50 white.
class LabConverter
{
public:
    LabConverter()
    {
        static const TIFFDisplay kSrgb = {
            {{3.2410F, -1.5374F, -0.4986F}, {-0.9692F, 1.8760F, 0.0416F}, {0.0556F, -0.2040F, 1.0570F}},
            100.0F, 100.0F, 100.0F, 255, 255, 255, 1.0F, 1.0F, 1.0F, 2.4F, 2.4F, 2.4F};
        // The reference white is scaled to Y = 100, the same scale as the display's luminances
        // above.
        float white[3] = {96.42F, 100.0F, 82.49F};
        m_ready = TIFFCIELabToRGBInit(&m_lab, &kSrgb, white) >= 0;
    }
    // L on 0..255, a and b on -128..127; 8-bit RGB.
    void Convert(uint32_t L, int32_t a, int32_t b, uint32_t rgb[3])
    {
        // Without a usable table the lightness alone is used, giving a grey picture instead of a
        // failed load.
        if (!m_ready)
        {
            rgb[0] = rgb[1] = rgb[2] = L;
            return;
        }
        float X, Y, Z;
        // XYZ is the step between the two helpers. The second limits its results to 0..255, so
        // callers need no clamp of their own.
        TIFFCIELabToXYZ(&m_lab, L, a, b, &X, &Y, &Z);
        TIFFXYZToRGB(&m_lab, X, Y, Z, &rgb[0], &rgb[1], &rgb[2]);
    }

private:
    TIFFCIELabToRGB m_lab;
    bool m_ready = false;
};
}  // namespace

// Sets the widths, in bits, of the fields that differ between the two variants: the packed row
// counts use the word, the layer section's length the long.
IPsd::IPsd()
{
    SetWordXXMsbf(16);
    SetWordXXMsbfAt(16);
    SetLongXXMsbf(32);
    SetLongXXMsbfAt(32);
}

// The base constructor has already set the narrow widths, so these calls replace them: 32-bit row
// counts and a 64-bit layer length.
IPsb::IPsb()
{
    SetWordXXMsbf(32);
    SetWordXXMsbfAt(32);
    SetLongXXMsbf(64);
    SetLongXXMsbfAt(64);
    m_version = 2;
    m_maxSide = 300000;
}

KitStatus IPsd::Refuse(KitStatus status, const char* reason)
{
    // The reason is passed as an argument, not as the format, and is cut to the size of the
    // context's message.
    std::snprintf(m_context->Message, sizeof(m_context->Message), "%s", reason);
    return status;
}

// Reads the 26 header bytes in file order, each read moving on to the next field, and checks the
// ranges that all later size arithmetic depends on.
KitStatus IPsd::ReadHeader()
{
    char signature[4];
    if (StreamRead(signature, 1, 4) != 4 || std::memcmp(signature, "8BPS", 4) != 0)
        return Refuse(KIT_NOT_THIS_FORMAT, "PSD: Not a PSD file format!");
    // Tells the variants apart: an IPsd accepts only version 1 and an IPsb only version 2.
    if (StreamReadWord16Msbf() != m_version)
        return Refuse(KIT_NOT_THIS_FORMAT, "PSD: Wrong version");
    uint8_t reserved[6];
    if (StreamRead(reserved, 1, 6) != 6)
        return KIT_READ_ERROR;
    m_channels = StreamReadWord16Msbf();
    m_rows = StreamReadLong32Msbf();
    m_columns = StreamReadLong32Msbf();
    m_depth = StreamReadWord16Msbf();
    if (m_depth != 8 && m_depth != 16)
        return Refuse(KIT_UNSUPPORTED, "PSD: Depth only 8 bits or 16 bits");
    uint8_t mode[2];
    // The mode is the last field, so this length check also catches a file that ends anywhere
    // earlier in the header.
    if (StreamRead(mode, 1, 2) != 2)
        return KIT_READ_ERROR;
    m_mode = mode[0] << 8 | mode[1];
    // Leaves modes 0 to 4, 8 and 9, the ones ColourChannels and LoadComposite handle.
    if (m_mode > 9 || m_mode == 5 || m_mode == 6 || m_mode == 7)
        return Refuse(KIT_UNSUPPORTED, "PSD: Invalid Picture Mode !");
    // At least one row, column and full set of colour channels must exist, or the band arithmetic
    // would divide by zero or read planes the file lacks. A CMYK document with 3 channels is
    // refused here.
    if (m_rows < 1 || m_rows > m_maxSide || m_columns < 1 || m_columns > m_maxSide || m_channels < 1 ||
        m_channels > kMaxChannels || m_channels < ColourChannels(m_mode))
        return KIT_READ_ERROR;
    return KIT_OK;
}

// Steps over three length-prefixed sections, keeping the absolute position in `at`, and leaves the
// stream just behind the compression word, where LoadComposite starts.
KitStatus IPsd::SkipSections()
{
    // Colour-mode data: the palette of indexed pictures, skipped otherwise.
    const int64_t colourLength = StreamReadLong32Msbf();
    int64_t at = StreamTell();
    if (at < 0 || at + colourLength > m_fileSize)
        return KIT_READ_ERROR;
    if (m_mode == 2)
    {
        // 256 entries of three bytes are needed. A longer section is accepted, and its rest is
        // skipped because the next seek counts from the section's start.
        if (colourLength < 768)
            return KIT_READ_ERROR;
        m_palette.resize(768);
        if (StreamRead(m_palette.data(), 1, 768) != 768)
            return KIT_READ_ERROR;
    }
    at += colourLength;
    // Image resources.
    if (StreamSeek(at, SEEK_SET) != 0)
        return KIT_READ_ERROR;
    const int64_t resources = StreamReadLong32Msbf();
    // The 4 is the length field itself: a section starting at 30 with 100 bytes of resources ends
    // at 134.
    at += 4 + resources;
    if (at > m_fileSize || StreamSeek(at, SEEK_SET) != 0)
        return KIT_READ_ERROR;
    // Layers and masks: a long of the format's width.
    const int64_t layers = StreamReadLongXXMsbf();
    at += SizeOfLongXX();
    // A 64-bit length can be negative or huge, so it is compared with the bytes left; adding it to
    // the position first could overflow.
    if (layers < 0 || layers > m_fileSize - at)
        return KIT_READ_ERROR;
    at += layers;
    if (StreamSeek(at, SEEK_SET) != 0)
        return KIT_READ_ERROR;
    m_compression = StreamReadWord16Msbf();
    return KIT_OK;
}

// Fills m_band from the given row on. The file keeps whole channels one after another, while the
// band keeps each row's channels together, as the lines are delivered. Going channel by channel
// keeps the reads in file order.
KitStatus IPsd::ReadBand(int64_t row)
{
    const int64_t rowBytes = m_columns * (m_depth / 8);
    m_bandStart = row;
    // The last band may be shorter than the others.
    const int64_t count = std::min(m_bandRows, m_rows - row);
    for (int c = 0; c < m_delivered; ++c)
        for (int64_t i = 0; i < count; ++i)
        {
            // With 3 channels of 100 bytes a row, channel 1 of the band's row 2 goes to (2 * 3 +
            // 1) * 100 = 700.
            uint8_t* target = m_band.data() + size_t((i * m_delivered + c) * rowBytes);
            if (StreamSeek(m_offsets[size_t(c * m_rows + row + i)], SEEK_SET) != 0)
                return KIT_READ_ERROR;
            if (m_compression == 0)
            {
                if (StreamRead(target, 1, unsigned(rowBytes)) != size_t(rowBytes))
                    return KIT_READ_ERROR;
            }
            else if (PackBitsDecode(Handle(), target, size_t(rowBytes)) != 0)
            {
                return KIT_READ_ERROR;
            }
        }
    // Moved only after the whole band has been read; LoadComposite compares its row with it to
    // know when the next band is due.
    m_bandEnd = row + count;
    return KIT_OK;
}

KitStatus IPsd::LoadComposite()
{
    const int colour = ColourChannels(m_mode);
    // The first channel after the colour ones is taken as alpha and any others are ignored, so a
    // CMYK document with 6 channels delivers 5. Indexed pictures never get one.
    const bool alpha = m_channels > colour && m_mode != 2;
    m_delivered = colour + (alpha ? 1 : 0);
    const int64_t sample = m_depth / 8;
    const int64_t rowBytes = m_columns * sample;
    const bool converted = m_mode == 4 || m_mode == 9;  // CMYK and Lab become RGB here

    GflLoadDescription d;
    InitLoadInfo(&d);
    std::snprintf(d.Text, sizeof(d.Text), "Adobe Photoshop Document");
    d.ColorModel = PsdModeToColorModel(m_mode);
    d.Width = int32_t(m_columns);
    d.Height = int32_t(m_rows);
    // Counts what is handed on, not what is read: CMYK with alpha is read as 5 channels and
    // delivered as 4.
    const int components = converted ? 3 + (alpha ? 1 : 0) : m_delivered;
    d.ComponentsPerPixel = uint16_t(components);
    d.BitsPerComponent = uint16_t(m_depth);
    // Unconverted rows are passed on as stored, channel after channel with the high byte first.
    // Converted ones are interleaved and in host order, which needs no flag.
    d.Flags = converted ? 0 : (GFL_ROW_PLANAR | (m_depth == 16 ? GFL_ROW_BIG_ENDIAN16 : 0));
    d.BytesPerLine = uint32_t(rowBytes * components);
    d.Channels16 = uint16_t(m_depth == 16 ? components : 0);
    d.Compression = uint16_t(m_compression == 1 ? GFL_RLE : GFL_NO_COMPRESSION);
    d.FileWidth = d.Width;
    d.FileHeight = d.Height;
    // A palette counts its colour entries, as in the other formats.
    d.FileComponents = uint16_t(m_mode == 2 ? 3 : m_delivered);
    d.FileBits = uint16_t(m_depth);
    if (m_compression != 0 && m_compression != 1)
        return Refuse(KIT_UNSUPPORTED, "PSD: Compression mode not supported");

    // SkipSections left the stream here, at the raw rows or at the table of packed row lengths.
    const int64_t start = StreamTell();
    if (start < 0)
        return KIT_READ_ERROR;
    // Where each delivered channel's rows begin.
    try
    {
        m_offsets.resize(size_t(m_delivered * m_rows));
        if (m_compression == 0)
        {
            // The channels that are not delivered are counted too, so a file cut short anywhere in
            // its raw data is refused before any row is read.
            if (int64_t(m_channels) * m_rows * rowBytes > m_fileSize - start)
                return KIT_READ_ERROR;
            for (int c = 0; c < m_delivered; ++c)
                for (int64_t r = 0; r < m_rows; ++r)
                    m_offsets[size_t(c * m_rows + r)] = start + (c * m_rows + r) * rowBytes;
        }
        else
        {
            const int64_t counts = int64_t(m_channels) * m_rows;
            // The length table covers all channels, even ignored ones, and the packed rows follow
            // it. With 4 channels of 100 rows and 16-bit lengths, the first row is 800 bytes past
            // start.
            int64_t at = start + counts * SizeOfWordXX();
            if (at > m_fileSize)
                return KIT_READ_ERROR;
            // The stream still stands at the table's start, and each length read gives the next
            // row's offset. Stopping after the delivered channels is enough, since they come
            // first.
            for (int64_t i = 0; i < int64_t(m_delivered) * m_rows; ++i)
            {
                m_offsets[size_t(i)] = at;
                at += StreamReadWordXXMsbf();
            }
        }
        const int64_t bandRow = rowBytes * m_delivered;
        // As many rows as fit the band size, but at least one. An 8-bit RGB picture 4000 pixels
        // wide takes 12000 bytes a row, so 873 rows make a band.
        m_bandRows = std::max<int64_t>(1, kBandBytes / bandRow);
        m_bandRows = std::min(m_bandRows, m_rows);
        if (bandRow * m_bandRows >= imagekit::kMaxPixelBytes)
            return KIT_NO_MEMORY;
        m_band.resize(size_t(bandRow * m_bandRows));
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
    // Comes after the refusals and the large buffers, so a document turned down above never begins
    // a load.
    if (const KitStatus s = BeginLoad(m_context, &d))
        return s;

    // Needed only for converted rows; the others are handed on straight from the band.
    std::vector<uint8_t> line(converted ? size_t(d.BytesPerLine) : 0);
    std::unique_ptr<LabConverter> lab(m_mode == 9 ? new LabConverter : nullptr);
    KitStatus status = KIT_OK;
    for (int64_t r = 0; r < m_rows && status == KIT_OK; ++r)
    {
        // Both start at 0, so the first pass loads the first band.
        if (r == m_bandEnd)
            status = ReadBand(r);
        if (status != KIT_OK)
            break;
        const uint8_t* planes = m_band.data() + size_t((r - m_bandStart) * m_delivered * rowBytes);
        if (!converted)
        {
            // When PutLines does not return KIT_OK the loop ends but status stays KIT_OK, so
            // EndLoad still runs and its result is what the caller gets.
            if (PutLines(m_context, -1, planes) != KIT_OK)
                break;
            continue;
        }
        // Reads one sample of channel c at column x from the current row, joining 16-bit samples
        // from their high byte.
        auto at = [&](int c, int64_t x) -> uint32_t {
            const uint8_t* p = planes + size_t(c * rowBytes + x * sample);
            return m_depth == 8 ? p[0] : uint32_t(p[0] << 8 | p[1]);
        };
        const double full = m_depth == 8 ? 255.0 : 65535.0;
        for (int64_t x = 0; x < m_columns; ++x)
        {
            uint32_t rgb[3];
            if (m_mode == 4)
            {
                // Stored with 0 for full ink.
                const double k = at(3, x) / full;
                // Each ink is multiplied by black as fractions of full, then rounded. At 8 bits,
                // 128 with black 128 gives 64.25 and so 64. Neither factor exceeds 1, so the
                // result needs no clamp.
                for (int i = 0; i < 3; ++i)
                    rgb[i] = uint32_t(std::floor(at(i, x) / full * k * full + 0.5));
            }
            else
            {
                // Stored L 0..full for 0..100, a and b with 128 (of 255) for 0.
                const int shift = m_depth == 8 ? 0 : 8;
                // At 16 bits only the high byte is used, as the converter works on 8-bit values:
                // 0x8000 becomes 128 and, less 128, a neutral 0.
                lab->Convert(at(0, x) >> shift, int32_t(at(1, x) >> shift) - 128, int32_t(at(2, x) >> shift) - 128,
                             rgb);
                if (m_depth == 16)
                    for (int i = 0; i < 3; ++i)
                        rgb[i] *= 257;
            }
            for (int i = 0; i < components; ++i)
            {
                // Alpha is read at its stored place, right behind the colour channels: channel 4
                // of a CMYK document becomes component 3 of the line.
                const uint32_t value = i < 3 ? rgb[i] : at(colour, x);
                if (m_depth == 8)
                {
                    line[size_t(x * components + i)] = uint8_t(value);
                }
                else
                {
                    const uint16_t s = uint16_t(value);
                    std::memcpy(&line[size_t((x * components + i) * 2)], &s, 2);
                }
            }
        }
        if (PutLines(m_context, -1, line.data()) != KIT_OK)
            break;
    }
    if (status != KIT_OK)
        return status;
    // Indexed pictures are delivered as palette indices, so their colours have to be handed over
    // here.
    return EndLoad(m_context, m_mode == 2 ? 0x110 : 0, 8, m_mode == 2 ? m_palette.data() : nullptr);
}

KitStatus IPsd::Load(GflIoHandle* handle, GflLoadContext* context)
{
    Borrowed lent(*this, handle);
    m_context = context;
    // The size is measured first because every section length is checked against it; the stream is
    // then put back to the start for the header.
    if (StreamSeek(0, SEEK_END) != 0 || (m_fileSize = StreamTell()) < 0 || StreamSeek(0, SEEK_SET) != 0)
        return KIT_READ_ERROR;
    // Covers the allocations outside LoadComposite's own guard, such as the palette and the
    // conversion line.
    try
    {
        if (const KitStatus s = ReadHeader())
            return s;
        if (const KitStatus s = SkipSections())
            return s;
        return LoadComposite();
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
}

OPsd::OPsd()
{
    SetWordXXMsbf(16);
    SetLongXXMsbf(32);
}

// Replaces the base's narrow widths. Of what Save writes, only the version and the layer length
// change with them, since its raw data has no row length table.
OPsb::OPsb()
{
    SetWordXXMsbf(32);
    SetLongXXMsbf(64);
    m_version = 2;
}

KitStatus OPsd::Save(const GflIoSource* source, GflSaveContext* context)
{
    GflIoHandle* handle = IoOpen(source, GFL_IO_READ_WRITE);
    if (!handle)
        return KIT_CANNOT_CREATE;
    Own(handle);
    const int channels = context->ComponentsPerPixel;
    const int depth = context->BitsPerComponent;
    const int64_t columns = context->Width, rows = context->Height;
    // Grey pictures are grey documents, everything else RGB.
    const int mode = context->PictureType == 2 ? 1 : 3;
    bool ok = true;
    // One failure clears ok for good, so the header's writes can follow each other without a test
    // each and are judged once at the end.
    auto check = [&](int16_t status) { ok = ok && status >= 0; };

    // Header.
    ok = StreamWrite("8BPS", 1, 4) == 4;
    check(StreamWriteWordMsbf(uint16_t(m_version)));
    const uint8_t zeros[6] = {};
    ok = ok && StreamWrite(zeros, 1, 6) == 6;
    check(StreamWriteWordMsbf(uint16_t(channels)));
    check(StreamWriteLongMsbf(uint32_t(rows)));
    check(StreamWriteLongMsbf(uint32_t(columns)));
    check(StreamWriteWordMsbf(uint16_t(depth)));
    check(StreamWriteWordMsbf(uint16_t(mode)));
    // No colour-mode data.
    check(StreamWriteLongMsbf(0));
    // Image resources: the resolution, and the EXIF block when there is one.
    const int64_t resources = StreamTell();
    // A placeholder: the length is known only after the resources have been written, and is filled
    // in below.
    check(StreamWriteLongMsbf(0));
    // Writes 8 bytes for one direction: the resolution as a whole number with a zero 16-bit
    // fraction, then two unit fields. Two calls make up the 16 bytes declared for the block.
    auto fixed = [&](uint16_t dpi) {
        check(StreamWriteWordMsbf(dpi));
        check(StreamWriteWordMsbf(0));
        check(StreamWriteWordMsbf(1));
        check(StreamWriteWordMsbf(1));
    };
    ok = ok && StreamWrite("8BIM", 1, 4) == 4;
    check(StreamWriteWordMsbf(1005));
    check(StreamWriteWordMsbf(0));
    check(StreamWriteLongMsbf(16));
    fixed(context->Xdpi);
    fixed(context->Ydpi);
    // The resource holds the bare EXIF data, so the 6-byte prefix is checked and left out of both
    // the length and the bytes. Data without that prefix is not written.
    if (context->Exif && context->ExifSize > 6 && std::memcmp(context->Exif, "Exif\0\0", 6) == 0)
    {
        ok = ok && StreamWrite("8BIM", 1, 4) == 4;
        check(StreamWriteWordMsbf(1058));
        check(StreamWriteWordMsbf(0));
        check(StreamWriteLongMsbf(context->ExifSize - 6));
        ok = ok && StreamWrite(context->Exif + 6, 1, context->ExifSize - 6) == context->ExifSize - 6;
    }
    // Only EXIF data of odd length makes this necessary. The padding byte is written before `end`
    // is taken, so it counts towards the section's length.
    while (ok && StreamTell() % 2 != 0)
        check(StreamWriteByte(0x20));
    const int64_t end = StreamTell();
    // The length leaves out its own 4 bytes. Without EXIF the section starts at 30 and ends at 62,
    // which gives 28.
    check(StreamWriteLongMsbfAt(resources, uint64_t(end - resources - 4)));
    // No layers; raw image data.
    check(StreamWriteLongXXMsbf(0));
    check(StreamWriteWordMsbf(0));
    if (!ok || end < 0)
        return KIT_WRITE_ERROR;

    GflSaveDescription d;
    InitSaveInfo(&d);
    std::snprintf(d.Format, sizeof(d.Format), "PSD");
    d.ComponentsPerPixel = uint16_t(channels);
    d.BitsPerComponent = uint16_t(depth);
    // Asks for rows in the file's own arrangement, so 8-bit and 16-bit planes can be written as
    // they come. Floats are not covered by the flag and are swapped below.
    d.Flags = GFL_ROW_PLANAR | (depth == 16 ? GFL_ROW_BIG_ENDIAN16 : 0);
    KitStatus status = BeginSave(context, &d);
    // The bytes of one channel in one row, which is also the distance between channels in the
    // fetched line.
    const size_t plane = size_t(columns) * size_t(depth / 8);
    std::vector<uint8_t> swapped(depth == 32 ? plane : 0);
    // Channel after channel, each row fetched again: the file is written in order.
    for (int c = 0; c < channels && status == KIT_OK; ++c)
        for (int64_t y = 0; y < rows && status == KIT_OK; ++y)
        {
            status = GetLines(context, int32_t(y), 1);
            if (status != KIT_OK)
                break;
            const uint8_t* part = d.Line + size_t(c) * plane;
            if (depth == 32)
            {
                // Floats, most significant byte first.
                for (size_t i = 0; i < plane; i += 4)
                    for (int k = 0; k < 4; ++k)
                        swapped[i + size_t(k)] = part[i + size_t(3 - k)];
                part = swapped.data();
            }
            if (StreamWrite(part, 1, unsigned(plane)) != plane)
                status = KIT_WRITE_ERROR;
        }
    // Runs after a failed fetch or write too, so a save that was begun is also ended.
    EndSave(context);
    // The last buffered bytes are written by the close: a failure there is a failed write.
    if (!Close() && status == KIT_OK)
        status = KIT_WRITE_ERROR;
    return status;
}

namespace imagekit
{
KitStatus PsdLoad(GflIoHandle* handle, GflLoadContext* context)
{
    // A fresh object for each load: the band positions start at 0 only in a new one, and
    // LoadComposite relies on that to fetch its first band.
    IPsd psd;
    return psd.Load(handle, context);
}

KitStatus PsbLoad(GflIoHandle* handle, GflLoadContext* context)
{
    IPsb psb;
    return psb.Load(handle, context);
}

KitStatus PsdSave(const GflIoSource* source, GflSaveContext* context)
{
    OPsd psd;
    return psd.Save(source, context);
}

KitStatus PsbSave(const GflIoSource* source, GflSaveContext* context)
{
    OPsb psb;
    return psb.Save(source, context);
}

void PsdFormatTypes(uint32_t types[7])
{
    const uint32_t masks[7] = {0x7A0, 0x50, 2, 4, 1, 0x800, 0x1000};
    // Copies all seven masks, 28 bytes, so the caller's array must really have seven entries.
    std::memcpy(types, masks, sizeof(masks));
}
}  // namespace imagekit
