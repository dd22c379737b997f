// OpenEXR through Imf::RgbaInputFile and Imf::RgbaOutputFile. OpenEXR reports
// failures by exceptions; each is caught here and becomes a status. Sizes from
// the header are checked in 64 bits before anything is allocated.
#include "imagekit/ExrFormat.h"

#include "imagekit/FormatTable.h"

#include <OpenEXR/ImfCompression.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfPreviewImage.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Every half's 8-bit value, built once.
const uint8_t* HalfToByteTable()
{
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(65536);
        for (uint32_t bits = 0; bits < 65536; ++bits)
        {
            half h;
            h.setBits(uint16_t(bits));
            const double c = double(float(h));
            if (!(c > 0))
            {
                t[bits] = 0;
                continue;
            }
            const double v = 0.5 + 255.0 * std::pow(c, 0.4545454446934474);
            t[bits] = uint8_t(v > 255.0 ? 255.0 : v);
        }
        return t;
    }();
    return table.data();
}

// The writer's output, on the module's own kit stream. OpenEXR writes its
// offset table from the output object's destructor and swallows any failure
// there; this stream keeps every failed write for the save to report.
class ExrOutput : public Imf::OStream
{
public:
    ExrOutput(CStream& stream, const char* path) : Imf::OStream(path), m_stream(stream) {}
    bool failed() const { return m_failed; }

    void write(const char c[], int n) override
    {
        if (m_failed || n < 0 || m_stream.StreamWrite(c, 1, unsigned(n)) != size_t(n))
            fail();
    }
    // Never throws: the library asks for the position outside its own
    // error handling, in its destructor.
    uint64_t tellp() override
    {
        const int64_t at = m_stream.StreamTell();
        if (at < 0)
        {
            m_failed = true;
            return 0;
        }
        return uint64_t(at);
    }
    void seekp(uint64_t pos) override
    {
        if (m_failed || pos > uint64_t(INT64_MAX) || m_stream.StreamSeek(int64_t(pos), SEEK_SET) != 0)
            fail();
    }

private:
    [[noreturn]] void fail()
    {
        m_failed = true;
        throw std::runtime_error("write failed");
    }

    CStream& m_stream;
    bool m_failed = false;
};

// The header as the file stores it, read before OpenEXR sees the file:
// OpenEXR allocates what attribute sizes and the data window ask for before
// it compares them with the file.
struct ExrLayout
{
    bool singlePart = true;  // a plain scanline or tiled file
    bool tiled = false;
    int64_t width = 0, height = 0;
    int64_t pixelBytes = 0;  // all channels of one pixel
    int compression = -1;
    int64_t dataStart = 0;   // after the header
    int64_t fileSize = 0;
};

class HeaderReader
{
public:
    HeaderReader(CStream& stream, int64_t size) : m_stream(stream), m_left(size) {}
    bool bytes(void* out, int64_t n)
    {
        if (n < 0 || n > m_left || m_stream.StreamRead(out, 1, unsigned(n)) != size_t(n))
            return false;
        m_left -= n;
        return true;
    }
    bool skip(int64_t n)
    {
        if (n < 0 || n > m_left || m_stream.StreamSeek(n, SEEK_CUR) != 0)
            return false;
        m_left -= n;
        return true;
    }
    bool text(std::string* out, size_t most)
    {
        out->clear();
        char c = 0;
        while (bytes(&c, 1) && c)
        {
            if (out->size() >= most)
                return false;
            out->push_back(c);
        }
        return c == 0;
    }
    int64_t left() const { return m_left; }

private:
    CStream& m_stream;
    int64_t m_left;
};

int32_t Int32At(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The value size each fixed-size attribute type has; 0 for the others.
int64_t FixedSize(const std::string& type)
{
    static const struct
    {
        const char* type;
        int64_t size;
    } kSizes[] = {{"box2i", 16},       {"box2f", 16},     {"compression", 1}, {"lineOrder", 1}, {"envmap", 1},
                  {"deepImageState", 1}, {"float", 4},    {"int", 4},         {"double", 8},    {"v2i", 8},
                  {"v2f", 8},          {"v2d", 16},       {"v3i", 12},        {"v3f", 12},      {"v3d", 24},
                  {"m33f", 36},        {"m33d", 72},      {"m44f", 64},       {"m44d", 128},    {"rational", 8},
                  {"timecode", 8},     {"keycode", 28},   {"chromaticities", 32}, {"tiledesc", 9}};
    for (const auto& k : kSizes)
        if (type == k.type)
            return k.size;
    return 0;
}

// Reads and checks every attribute of the headers: each size lies within
// the file and is the one its type has; a channel list and a preview fill
// their sizes exactly. False for anything else.
bool ReadExrHeader(CStream& file, ExrLayout* layout)
{
    if (file.StreamSeek(0, SEEK_END) != 0)
        return false;
    const int64_t size = file.StreamTell();
    if (size < 0 || file.StreamSeek(0, SEEK_SET) != 0)
        return false;
    layout->fileSize = size;
    HeaderReader in(file, size);
    uint8_t start[8];
    if (!in.bytes(start, 8) || Int32At(start) != 20000630)
        return false;
    const uint32_t flags = uint32_t(Int32At(start + 4));
    const bool multiPart = (flags & 0x1000) != 0;
    const bool deep = (flags & 0x800) != 0;
    const size_t longest = (flags & 0x400) ? 255 : 31;
    layout->singlePart = !multiPart && !deep;
    layout->tiled = (flags & 0x200) != 0;
    bool sawWindow = false;
    int part = 0;
    for (;;)
    {
        std::string name, type;
        if (!in.text(&name, longest))
            return false;
        if (name.empty())
        {
            // The end of a header; in a multi-part file an empty header ends them all.
            if (!multiPart)
                break;
            // An empty name right away closes the list.
            char c = 0;
            if (!in.bytes(&c, 1))
                return false;
            if (c == 0)
                break;
            ++part;
            // Not the end: the byte begins the next header's first name.
            std::string rest;
            if (!in.text(&rest, longest))
                return false;
            name = std::string(1, c) + rest;
        }
        if (!in.text(&type, longest))
            return false;
        uint8_t sizeBytes[4];
        if (!in.bytes(sizeBytes, 4))
            return false;
        const int64_t valueSize = Int32At(sizeBytes);
        if (valueSize < 0 || valueSize > in.left())
            return false;
        const int64_t fixed = FixedSize(type);
        if (fixed && valueSize != fixed)
            return false;
        if (type == "chlist")
        {
            std::vector<uint8_t> value(static_cast<size_t>(valueSize));
            if (!in.bytes(value.data(), valueSize))
                return false;
            int64_t at = 0, pixelBytes = 0;
            for (;;)
            {
                const auto end = std::find(value.begin() + at, value.end(), uint8_t(0));
                if (end == value.end())
                    return false;
                const int64_t nameLength = end - (value.begin() + at);
                at += nameLength + 1;
                if (nameLength == 0)
                    break;
                if (size_t(nameLength) > longest || at + 16 > valueSize)
                    return false;
                const int32_t pixelType = Int32At(value.data() + at);
                if (pixelType < 0 || pixelType > 2)
                    return false;
                pixelBytes += pixelType == 1 ? 2 : 4;
                at += 16;
            }
            if (at != valueSize)
                return false;
            if (name == "channels" && part == 0)
                layout->pixelBytes = pixelBytes;
            continue;
        }
        if (type == "preview")
        {
            uint8_t sides[8];
            if (valueSize < 8 || !in.bytes(sides, 8))
                return false;
            const int64_t w = uint32_t(Int32At(sides)), h = uint32_t(Int32At(sides + 4));
            if (w * h * 4 != valueSize - 8 || !in.skip(valueSize - 8))
                return false;
            continue;
        }
        if (name == "dataWindow" && type == "box2i" && part == 0)
        {
            uint8_t box[16];
            if (!in.bytes(box, 16))
                return false;
            layout->width = int64_t(Int32At(box + 8)) - Int32At(box) + 1;
            layout->height = int64_t(Int32At(box + 12)) - Int32At(box + 4) + 1;
            sawWindow = true;
            continue;
        }
        if (name == "compression" && type == "compression" && part == 0)
        {
            uint8_t c = 0;
            if (!in.bytes(&c, 1))
                return false;
            layout->compression = c;
            continue;
        }
        if (!in.skip(valueSize))
            return false;
    }
    layout->dataStart = size - in.left();
    return sawWindow || !layout->singlePart;
}

// Whether the file can hold the data window's pixels: an offset of 8 bytes
// per chunk, then the chunks, which no coding makes smaller than the most its
// method can compress.
bool ExrDataFits(const ExrLayout& l)
{
    if (!l.singlePart)
        return true;
    if (l.width < 1 || l.height < 1 || l.pixelBytes < 1)
        return false;
    // Scanlines per chunk and the most each method compresses.
    int64_t lines = 1, ratio = 1;
    switch (l.compression)
    {
    case 0:  // none
        break;
    case 1:  // RLE: a run of 128 bytes in 2
        ratio = 64;
        break;
    case 2:  // ZIPS
        ratio = 1100;  // deflate gives at most about 1032 to 1
        break;
    case 3:  // ZIP
    case 5:  // PXR24
        lines = 16;
        ratio = 1100;
        break;
    case 6:  // B44
    case 7:  // B44A
        lines = 32;
        ratio = 16;
        break;
    case 4:  // PIZ
    case 8:  // DWAA
        lines = 32;
        ratio = int64_t(1) << 16;
        break;
    case 9:  // DWAB
        lines = 256;
        ratio = int64_t(1) << 16;
        break;
    default:
        return false;
    }
    const int64_t data = l.fileSize - l.dataStart;
    if (!l.tiled && (l.height + lines - 1) / lines * 8 > data)
        return false;
    // 64-bit products: width and height are below 2^32 each.
    const double pixels = double(l.width) * double(l.height) * double(l.pixelBytes);
    return pixels <= double(data) * double(ratio);
}

Imf::Compression CompressionOf(uint16_t setting)
{
    switch (setting)
    {
    case 0:
        return Imf::NO_COMPRESSION;
    case 1:
        return Imf::RLE_COMPRESSION;
    case 3:
        return Imf::ZIP_COMPRESSION;
    case 4:
        return Imf::PIZ_COMPRESSION;
    case 5:
        return Imf::PXR24_COMPRESSION;
    case 6:
        return Imf::B44_COMPRESSION;
    case 7:
        return Imf::B44A_COMPRESSION;
    default:
        return Imf::ZIPS_COMPRESSION;
    }
}
}  // namespace

uint8_t IExr::HalfToByte(uint16_t halfBits)
{
    return HalfToByteTable()[halfBits];
}

KitStatus IExr::Load(GflIoHandle* handle, GflLoadContext* context)
{
    Borrowed lent(*this, handle);
    if (!context->Path)
        return KIT_NOT_THIS_FORMAT;
    // Sizes that the file cannot hold are refused before OpenEXR allocates
    // for them.
    ExrLayout layout;
    try
    {
        if (!ReadExrHeader(*this, &layout))
            return KIT_NOT_THIS_FORMAT;
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
    if (!ExrDataFits(layout))
        return KIT_READ_ERROR;
    std::unique_ptr<Imf::RgbaInputFile> file;
    try
    {
        file = std::make_unique<Imf::RgbaInputFile>(context->Path);
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
    catch (...)
    {
        return KIT_NOT_THIS_FORMAT;
    }
    try
    {
        const Imath::Box2i window = file->dataWindow();
        const int64_t width = int64_t(window.max.x) - window.min.x + 1;
        const int64_t height = int64_t(window.max.y) - window.min.y + 1;
        if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
            return KIT_NOT_THIS_FORMAT;
        const Imf::RgbaChannels channels = file->channels();
        int components = 0;
        if ((channels & Imf::WRITE_RGBA) == Imf::WRITE_RGBA)
            components = 4;
        else if ((channels & Imf::WRITE_RGB) == Imf::WRITE_RGB)
            components = 3;
        else
            return KIT_NOT_THIS_FORMAT;

        const bool floats = context->KeepDepth && !context->Thumbnail;
        const Imf::Header& header = file->header();
        const bool preview = context->Thumbnail && header.hasPreviewImage();
        GflLoadDescription d;
        InitLoadInfo(&d);
        std::snprintf(d.Text, sizeof(d.Text), "OpenEXR");
        d.FileWidth = int32_t(width);
        d.FileHeight = int32_t(height);
        d.FileComponents = uint16_t(components);
        d.FileBits = 32;
        d.Compression = GFL_UNKNOWN_COMPRESSION;
        if (preview)
        {
            const Imf::PreviewImage& p = header.previewImage();
            d.Width = int32_t(p.width());
            d.Height = int32_t(p.height());
            d.ComponentsPerPixel = 1;
            d.BitsPerComponent = 24;
            d.BytesPerLine = uint32_t(3 * uint64_t(p.width()));
            if (d.Width < 1 || d.Height < 1 || uint64_t(p.width()) * 3 > UINT32_MAX)
                return KIT_READ_ERROR;
            if (const KitStatus s = BeginLoad(context, &d))
                return s;
            std::vector<uint8_t> row(d.BytesPerLine);
            const Imf::PreviewRgba* pixels = p.pixels();
            for (int y = 0; y < d.Height; ++y)
            {
                for (int x = 0; x < d.Width; ++x)
                {
                    const Imf::PreviewRgba& px = pixels[size_t(y) * size_t(d.Width) + size_t(x)];
                    row[size_t(x) * 3] = px.r;
                    row[size_t(x) * 3 + 1] = px.g;
                    row[size_t(x) * 3 + 2] = px.b;
                }
                if (PutLines(context, -1, row.data()) != KIT_OK)
                    break;
            }
            return EndLoad(context, 0, 0, nullptr);
        }
        d.Width = int32_t(width);
        d.Height = int32_t(height);
        d.ComponentsPerPixel = uint16_t(floats ? components : 1);
        d.BitsPerComponent = uint16_t(floats ? 32 : 8 * components);
        d.ChannelsFloat = uint16_t(floats ? components : 0);
        // The record's cap first, then the row buffers.
        if (width * 16 >= imagekit::kMaxPixelBytes)
            return KIT_NO_MEMORY;
        d.BytesPerLine = uint32_t(width * (floats ? 4 * components : components));
        if (const KitStatus s = BeginLoad(context, &d))
            return s;
        std::vector<Imf::Rgba> halves;
        std::vector<uint8_t> row;
        try
        {
            halves.resize(size_t(width));
            row.resize(d.BytesPerLine);
        }
        catch (const std::bad_alloc&)
        {
            return KIT_NO_MEMORY;
        }
        const uint8_t* table = HalfToByteTable();
        for (int64_t y = window.min.y; y <= window.max.y; ++y)
        {
            // Pixel (x, y) lands at index x - xMin of the row.
            file->setFrameBuffer(halves.data() - window.min.x - y * width, 1, size_t(width));
            try
            {
                file->readPixels(int(y), int(y));
            }
            catch (const std::bad_alloc&)
            {
                return KIT_NO_MEMORY;
            }
            catch (...)
            {
                return KIT_READ_ERROR;
            }
            for (int64_t x = 0; x < width; ++x)
            {
                const Imf::Rgba& px = halves[size_t(x)];
                const half values[4] = {px.r, px.g, px.b, px.a};
                for (int c = 0; c < components; ++c)
                {
                    if (floats)
                    {
                        const float f = values[c];
                        std::memcpy(row.data() + (size_t(x) * size_t(components) + size_t(c)) * 4, &f, 4);
                    }
                    else
                    {
                        row[size_t(x) * size_t(components) + size_t(c)] = table[values[c].bits()];
                    }
                }
            }
            if (PutLines(context, -1, row.data()) != KIT_OK)
                break;
        }
        return EndLoad(context, 0, 0, nullptr);
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
    catch (...)
    {
        return KIT_READ_ERROR;
    }
}

KitStatus OExr::Save(const GflIoSource* source, GflSaveContext* context)
{
    const int width = context->Width, height = context->Height;
    if (!source || !source->Path || width < 1 || height < 1)
        return KIT_CANNOT_CREATE;
    // Every picture is written as RGBA (a missing alpha is 1.0).
    Imf::Header header(width, height);
    header.compression() = CompressionOf(context->Compression);
    header.screenWindowWidth() = float(width);
    GflIoHandle* handle = IoOpen(source, GFL_IO_WRITE);
    if (!handle)
        return KIT_CANNOT_CREATE;
    Own(handle);
    std::unique_ptr<ExrOutput> output;
    std::unique_ptr<Imf::RgbaOutputFile> file;
    try
    {
        output = std::make_unique<ExrOutput>(*this, source->Path);
        file = std::make_unique<Imf::RgbaOutputFile>(*output, header, Imf::WRITE_RGBA);
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
    catch (...)
    {
        return output && output->failed() ? KIT_WRITE_ERROR : KIT_CANNOT_CREATE;
    }
    GflSaveDescription d;
    InitSaveInfo(&d);
    std::snprintf(d.Format, sizeof(d.Format), "OpenExr");
    d.ComponentsPerPixel = 4;
    d.BitsPerComponent = 32;
    KitStatus status = BeginSave(context, &d);
    try
    {
        std::vector<Imf::Rgba> halves;
        halves.resize(size_t(width));
        for (int y = 0; y < height && status == KIT_OK; ++y)
        {
            status = GetLines(context, y, 1);
            if (status != KIT_OK)
                break;
            const float* row = reinterpret_cast<const float*>(d.Line);
            for (int x = 0; x < width; ++x)
                halves[size_t(x)] = Imf::Rgba(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
            file->setFrameBuffer(halves.data() - size_t(y) * size_t(width), 1, size_t(width));
            try
            {
                file->writePixels(1);
            }
            catch (...)
            {
                status = KIT_WRITE_ERROR;
            }
        }
        EndSave(context);
        // The offset table goes out as the library's object is destroyed, into
        // the stream, which keeps any failure; closing it then flushes the
        // rest and reports what was lost.
        file.reset();
        if ((!Close() || output->failed()) && status == KIT_OK)
            status = KIT_WRITE_ERROR;
    }
    catch (const std::bad_alloc&)
    {
        status = KIT_NO_MEMORY;
    }
    catch (...)
    {
        status = KIT_WRITE_ERROR;
    }
    return status;
}

namespace imagekit
{
KitStatus ExrLoad(GflIoHandle* handle, GflLoadContext* context)
{
    IExr exr;
    return exr.Load(handle, context);
}

KitStatus ExrSave(const GflIoSource* source, GflSaveContext* context)
{
    OExr exr;
    return exr.Save(source, context);
}

void ExrFormatTypes(uint32_t types[7])
{
    const uint32_t masks[7] = {0x7A0, 0x50, 2, 4, 1, 0x800, 0x1000};
    std::memcpy(types, masks, sizeof(masks));
}
}  // namespace imagekit
