// OpenEXR through Imf::RgbaInputFile and Imf::RgbaOutputFile, on the kit's
// streams. OpenEXR reports failures by exceptions; each is caught here and
// becomes a status. Sizes from the headers are checked (imagekit/ExrHeader.h)
// before OpenEXR allocates anything.
#include "imagekit/ExrFormat.h"

#include "imagekit/ExrHeader.h"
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

// The file as OpenEXR reads it: the kit's own stream (the path is never
// opened again), with the header's tile sizes as the checks left them.
class ExrInput : public Imf::IStream
{
public:
    ExrInput(CStream& stream, const imagekit::ExrHeader& header, const char* name)
        : Imf::IStream(name), m_stream(stream), m_header(header)
    {
    }

    bool read(char c[], int n) override
    {
        const int64_t size = m_header.fileSize;
        if (n < 0 || m_at > uint64_t(size) || uint64_t(n) > uint64_t(size) - m_at)
            throw std::runtime_error("read past the end of the file");
        const int64_t at = int64_t(m_at);
        if (at != m_streamAt && m_stream.StreamSeek(at, SEEK_SET) != 0)
            fail();
        m_streamAt = -1;
        if (m_stream.StreamRead(c, 1, unsigned(n)) != size_t(n))
            fail();
        m_streamAt = at + n;
        // OpenEXR reads headers a byte at a time: only the patches the read
        // meets are visited.
        const auto& patches = m_header.patches;
        auto it = std::lower_bound(patches.begin(), patches.end(), at,
                                   [](const imagekit::ExrHeader::Patch& p, int64_t v) { return p.at + 8 <= v; });
        for (; it != patches.end() && it->at < at + n; ++it)
            for (int64_t i = std::max<int64_t>(it->at, at); i < std::min<int64_t>(it->at + 8, at + n); ++i)
                c[i - at] = char(it->bytes[i - it->at]);
        m_at += uint64_t(n);
        return m_at < uint64_t(size);
    }
    uint64_t tellg() override { return m_at; }
    void seekg(uint64_t pos) override { m_at = pos; }

private:
    [[noreturn]] static void fail() { throw std::runtime_error("read failed"); }

    CStream& m_stream;
    const imagekit::ExrHeader& m_header;
    uint64_t m_at = 0;
    int64_t m_streamAt = -1;  // where the kit's stream stands, -1 unknown
};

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
    // Sizes that the file cannot hold are refused before OpenEXR allocates
    // for them.
    imagekit::ExrHeader header;
    try
    {
        if (!imagekit::ReadExrHeader(*this, &header))
            return KIT_NOT_THIS_FORMAT;
        if (const KitStatus s = imagekit::CheckExrHeader(&header))
            return s;
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
    std::unique_ptr<ExrInput> input;
    std::unique_ptr<Imf::RgbaInputFile> file;
    try
    {
        input = std::make_unique<ExrInput>(*this, header, context->Path ? context->Path : "");
        file = std::make_unique<Imf::RgbaInputFile>(*input);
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
