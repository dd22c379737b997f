// OpenEXR read through its C library (OpenEXRCore), which checks every
// chunk's unpacked size, and written through Imf::RgbaOutputFile, both on the
// kit's streams. DWAA and DWAB, which that library does not decode, are read
// through the C++ library once every chunk has been checked here
// (imagekit/ExrDwaCheck.h). The C++ library reports failures by exceptions;
// each is caught here and becomes a status. Sizes from the headers are
// checked (imagekit/ExrHeader.h) before OpenEXR allocates anything. Pictures
// come as the halves OpenEXR's RGBA interface gives.
#include "imagekit/ExrFormat.h"

#include "imagekit/ExrDwaCheck.h"
#include "imagekit/ExrHeader.h"
#include "imagekit/FormatTable.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfCompression.h>
#include <OpenEXR/ImfConvert.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/openexr.h>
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

// The file as OpenEXR sees it: the kit's own stream (the path is never
// opened again), with the header's patches applied.
class PatchedFile
{
public:
    PatchedFile(CStream& stream, const imagekit::ExrHeader& header) : m_stream(stream), m_header(header) {}

    const imagekit::ExrHeader& header() const { return m_header; }

    // Reads n bytes from `at`, all of them in the file; false on failure.
    bool read(char* c, int64_t at, uint64_t n)
    {
        if (at != m_streamAt && m_stream.StreamSeek(at, SEEK_SET) != 0)
            return false;
        m_streamAt = -1;
        if (n > UINT32_MAX || m_stream.StreamRead(c, 1, unsigned(n)) != n)
            return false;
        m_streamAt = at + int64_t(n);
        // OpenEXR reads headers in small pieces: only the patches the read
        // meets are visited.
        const auto& patches = m_header.patches;
        auto it = std::lower_bound(patches.begin(), patches.end(), at,
                                   [](const imagekit::ExrHeader::Patch& p, int64_t v) { return p.at + 8 <= v; });
        const int64_t end = at + int64_t(n);
        for (; it != patches.end() && it->at < end; ++it)
            for (int64_t i = std::max<int64_t>(it->at, at); i < std::min<int64_t>(it->at + 8, end); ++i)
                c[i - at] = char(it->bytes[i - it->at]);
        return true;
    }

private:
    CStream& m_stream;
    const imagekit::ExrHeader& m_header;
    int64_t m_streamAt = -1;  // where the kit's stream stands, -1 unknown
};

// The file as OpenEXR's C library reads it.
class ExrSource
{
public:
    explicit ExrSource(PatchedFile& file) : m_file(file) {}

    static int64_t Read(exr_const_context_t, void* self, void* buffer, uint64_t size, uint64_t offset,
                        exr_stream_error_func_ptr_t)
    {
        return static_cast<ExrSource*>(self)->read(static_cast<char*>(buffer), size, offset);
    }
    static int64_t Size(exr_const_context_t, void* self)
    {
        return static_cast<ExrSource*>(self)->m_file.header().fileSize;
    }

private:
    // As pread does: the bytes read, fewer at the end of the file, -1 on failure.
    int64_t read(char* c, uint64_t size, uint64_t offset)
    {
        const uint64_t fileSize = uint64_t(m_file.header().fileSize);
        if (offset >= fileSize)
            return 0;
        const uint64_t n = std::min<uint64_t>({size, fileSize - offset, UINT32_MAX});
        return m_file.read(c, int64_t(offset), n) ? int64_t(n) : -1;
    }

    PatchedFile& m_file;
};

// The file as OpenEXR's C++ library reads it: the kit's own stream, with the
// same patches. Once its headers and offset tables are read, it may read
// only the chunks checked before, each entered at its start: the library
// reads on from one chunk into the next without looking at the offset
// table, and rebuilds a table it finds broken by walking the file.
class ExrInput : public Imf::IStream
{
public:
    // A chunk's bytes, its leader included.
    struct Span
    {
        int64_t at, end;
    };

    ExrInput(PatchedFile& file, const char* name) : Imf::IStream(name), m_file(file) {}

    // From now on only the spans, in ascending order, are read.
    void keepTo(std::vector<Span> spans)
    {
        m_spans = std::move(spans);
        m_kept = true;
    }

    bool read(char c[], int n) override
    {
        const int64_t size = m_file.header().fileSize;
        if (n < 0 || m_at > uint64_t(size) || uint64_t(n) > uint64_t(size) - m_at)
            throw std::runtime_error("read past the end of the file");
        const int64_t at = int64_t(m_at);
        if (m_kept && !within(at, n))
            throw std::runtime_error("read outside the checked chunks");
        if (!m_file.read(c, at, uint64_t(n)))
            throw std::runtime_error("read failed");
        m_at += uint64_t(n);
        return m_at < uint64_t(size);
    }
    uint64_t tellg() override { return m_at; }
    void seekg(uint64_t pos) override { m_at = pos; }

private:
    // A read that goes on in the span read last, or starts a span.
    bool within(int64_t at, int n)
    {
        if (at != m_next || at + n > m_end)
        {
            auto it = std::lower_bound(m_spans.begin(), m_spans.end(), at,
                                       [](const Span& s, int64_t v) { return s.at < v; });
            if (it == m_spans.end() || it->at != at)
                return false;
            m_end = it->end;
        }
        if (at + n > m_end)
            return false;
        m_next = at + n;
        return true;
    }

    PatchedFile& m_file;
    uint64_t m_at = 0;
    std::vector<Span> m_spans;
    bool m_kept = false;
    int64_t m_next = -1, m_end = -1;
};

void Quiet(exr_const_context_t, exr_result_t, const char*) {}

// The bytes of a B44 or B44A chunk: each half channel in blocks of 4 x 4
// samples, 14 bytes each or 3 for a flat one (its third byte 13 << 2 or
// more), the other channels as they are; more than `size` when they do not
// fit.
uint64_t B44Bytes(const exr_decode_pipeline_t& p, const uint8_t* data, uint64_t size)
{
    uint64_t at = 0;
    for (int16_t i = 0; i < p.channel_count && at <= size; ++i)
    {
        const exr_coding_channel_info_t& c = p.channels[i];
        const uint64_t w = uint64_t(std::max(c.width, 0)), h = uint64_t(std::max(c.height, 0));
        if (c.data_type != EXR_PIXEL_HALF)
        {
            const uint64_t bytes = w * h * uint64_t(c.bytes_per_element);  // below 2^64: sides below 2^31
            at = bytes > size - at ? size + 1 : at + bytes;
            continue;
        }
        // Each block takes 3 bytes at least: the walk stops past the end.
        for (uint64_t blocks = ((w + 3) / 4) * ((h + 3) / 4); blocks > 0 && at <= size; --blocks)
            at += size - at >= 3 && data[at + 2] >= (13 << 2) ? 3 : 14;
    }
    return at;
}

// The R, G, B and A channels of the part read, decoded a chunk or a row of
// tiles at a time: each channel in its own type, in rows of the picture's
// width. OpenEXR's decoder refuses a chunk that unpacks to less than the
// header asks for, or that is stored larger than that; a B44 chunk holding
// more blocks than that is refused here (the decoder reads only those it
// needs). A PXR24 chunk of floats that inflates to more than the window
// asks for, up to its unpacked size, still passes: only a second inflating
// would see it. Its failures are the file's: its PIZ decoder
// reports damaged data as memory running out, and its buffers are a chunk's,
// which the header checks bound.
class ExrRows
{
public:
    ExrRows(exr_context_t context, int64_t width) : m_context(context), m_width(width) {}
    ~ExrRows()
    {
        if (m_started)
            exr_decoding_destroy(m_context, &m_pipeline);
    }
    ExrRows(const ExrRows&) = delete;
    ExrRows& operator=(const ExrRows&) = delete;

    // The channel of each component (R, G, B, A), -1 for none.
    void choose(const int types[4]) { std::copy(types, types + 4, m_types); }

    // Room for rows of every chosen channel.
    void resize(int64_t rows)
    {
        for (int k = 0; k < 4; ++k)
            if (m_types[k] >= 0)
                m_planes[k].resize(size_t(m_width) * size_t(rows) * Bytes(m_types[k]));
        m_rows = rows;
    }

    // Decodes the chunk into the rows from column x0.
    KitStatus decode(const exr_chunk_info_t& chunk, int64_t x0)
    {
        exr_result_t r = m_started ? exr_decoding_update(m_context, 0, &chunk, &m_pipeline)
                                   : exr_decoding_initialize(m_context, 0, &chunk, &m_pipeline);
        m_started = true;
        if (r != EXR_ERR_SUCCESS)
            return KIT_READ_ERROR;
        for (int16_t i = 0; i < m_pipeline.channel_count; ++i)
        {
            exr_coding_channel_info_t& c = m_pipeline.channels[i];
            const int k = Component(c.channel_name);
            c.decode_to_ptr = nullptr;
            if (k < 0 || m_types[k] < 0)
                continue;
            if (c.data_type != m_types[k] || c.height > m_rows || c.width > m_width - x0)
                return KIT_READ_ERROR;
            c.user_data_type = c.data_type;
            c.user_bytes_per_element = c.bytes_per_element;
            c.user_pixel_stride = c.bytes_per_element;
            c.user_line_stride = int32_t(c.bytes_per_element * m_width);
            c.decode_to_ptr = m_planes[k].data() + size_t(x0) * size_t(c.bytes_per_element);
        }
        r = exr_decoding_choose_default_routines(m_context, 0, &m_pipeline);
        if (r == EXR_ERR_SUCCESS && (chunk.compression == EXR_COMPRESSION_B44 ||
                                     chunk.compression == EXR_COMPRESSION_B44A))
        {
            if (m_pipeline.decompress_fn != WholeB44)
                m_decompress = m_pipeline.decompress_fn;
            m_pipeline.decompress_fn = WholeB44;
            m_pipeline.decoding_user_data = this;
        }
        if (r == EXR_ERR_SUCCESS)
            r = exr_decoding_run(m_context, 0, &m_pipeline);
        return r == EXR_ERR_SUCCESS ? KIT_OK : KIT_READ_ERROR;
    }

    // The samples of component k in the row as the halves OpenEXR's RGBA
    // interface gives for them.
    void halves(int k, int64_t row, half* out) const
    {
        const size_t count = size_t(m_width);
        const uint8_t* p = m_planes[k].data() + size_t(row) * count * Bytes(m_types[k]);
        if (m_types[k] == EXR_PIXEL_HALF)
        {
            std::memcpy(out, p, count * 2);
        }
        else if (m_types[k] == EXR_PIXEL_FLOAT)
        {
            for (size_t x = 0; x < count; ++x, p += 4)
            {
                float f;
                std::memcpy(&f, p, 4);
                out[x] = Imf::floatToHalf(f);
            }
        }
        else
        {
            for (size_t x = 0; x < count; ++x, p += 4)
            {
                uint32_t u;
                std::memcpy(&u, p, 4);
                out[x] = Imf::uintToHalf(u);
            }
        }
    }

    // 0 to 3 for the channels R, G, B and A, -1 for another.
    static int Component(const char* name)
    {
        static const char* const kNames[4] = {"R", "G", "B", "A"};
        for (int k = 0; k < 4; ++k)
            if (name && std::strcmp(name, kNames[k]) == 0)
                return k;
        return -1;
    }

private:
    static size_t Bytes(int type) { return type == EXR_PIXEL_HALF ? 2 : 4; }

    // The library's B44 decompression, for a chunk whose blocks end with it.
    static exr_result_t WholeB44(exr_decode_pipeline_t* p)
    {
        const uint64_t size = p->chunk.packed_size;
        if (size < p->chunk.unpacked_size && B44Bytes(*p, static_cast<const uint8_t*>(p->packed_buffer), size) != size)
            return EXR_ERR_CORRUPT_CHUNK;
        return static_cast<ExrRows*>(p->decoding_user_data)->m_decompress(p);
    }

    exr_context_t m_context;
    int64_t m_width;
    int64_t m_rows = 0;
    int m_types[4] = {-1, -1, -1, -1};
    std::vector<uint8_t> m_planes[4];
    exr_decode_pipeline_t m_pipeline = EXR_DECODE_PIPELINE_INITIALIZER;
    exr_result_t (*m_decompress)(exr_decode_pipeline_t*) = nullptr;
    bool m_started = false;
};

// The chunks of one band of rows: a chunk of scanlines from line y (of the
// file), or the row of tiles `band` of the first level; each handed to
// visit with the column it starts at.
template <typename Visit>
KitStatus VisitBand(exr_context_t file, bool tiled, int64_t band, int64_t y, int64_t count, int64_t width,
                    int32_t tileWidth, Visit visit)
{
    if (tiled)
    {
        for (int64_t x = 0, across = 0; x < width; x += tileWidth, ++across)
        {
            exr_chunk_info_t chunk;
            if (exr_read_tile_chunk_info(file, 0, int(across), int(band), 0, 0, &chunk) != EXR_ERR_SUCCESS)
                return KIT_READ_ERROR;
            if (const KitStatus s = visit(chunk, x))
                return s;
        }
        return KIT_OK;
    }
    exr_chunk_info_t chunk;
    if (exr_read_scanline_chunk_info(file, 0, int(y), &chunk) != EXR_ERR_SUCCESS)
        return KIT_READ_ERROR;
    if (chunk.start_y != y || chunk.height != count)
        return KIT_READ_ERROR;
    return visit(chunk, 0);
}

// Checks every DWA chunk of the level read (imagekit/ExrDwaCheck.h) before
// OpenEXR's C++ library decodes any; the bytes it may then read, each
// chunk's with its leader, come out in `spans`.
KitStatus CheckDwaChunks(exr_context_t file, bool multiPart, int64_t firstY, int64_t height, int64_t width,
                         bool tiled, int32_t chunkRows, int32_t tileWidth, std::vector<ExrInput::Span>* spans)
{
    // The pipeline gives each channel's samples in a chunk.
    struct Pipeline
    {
        explicit Pipeline(exr_context_t f) : file(f) {}
        ~Pipeline()
        {
            if (started)
                exr_decoding_destroy(file, &p);
        }
        exr_context_t file;
        exr_decode_pipeline_t p = EXR_DECODE_PIPELINE_INITIALIZER;
        bool started = false;
    } pipeline(file);
    // A leader holds the part (of a multi-part file), the tile's place and
    // level or the first line, and the size.
    const int64_t leader = (multiPart ? 4 : 0) + (tiled ? 20 : 8);
    imagekit::ExrDwaCheck check;
    std::vector<imagekit::ExrDwaCheck::Channel> channels;
    std::vector<uint8_t> bytes;
    auto checkChunk = [&](const exr_chunk_info_t& chunk, int64_t) -> KitStatus {
        const exr_result_t r = pipeline.started ? exr_decoding_update(file, 0, &chunk, &pipeline.p)
                                                : exr_decoding_initialize(file, 0, &chunk, &pipeline.p);
        pipeline.started = true;
        if (r != EXR_ERR_SUCCESS)
            return KIT_READ_ERROR;
        channels.resize(size_t(std::max<int16_t>(pipeline.p.channel_count, 0)));
        for (size_t i = 0; i < channels.size(); ++i)
        {
            const exr_coding_channel_info_t& c = pipeline.p.channels[i];
            const char* name = c.channel_name ? c.channel_name : "";
            if (channels[i].name != name)
                channels[i].name = name;
            channels[i].type = int(c.data_type);
            channels[i].width = c.width;
            channels[i].height = c.height;
        }
        bytes.resize(size_t(chunk.packed_size));
        if (exr_read_chunk(file, 0, &chunk, bytes.data()) != EXR_ERR_SUCCESS ||
            !check.Check(bytes.data(), chunk.packed_size, channels))
            return KIT_READ_ERROR;
        spans->push_back({int64_t(chunk.data_offset) - leader, int64_t(chunk.data_offset + chunk.packed_size)});
        return KIT_OK;
    };
    for (int64_t y = 0, band = 0; y < height; ++band)
    {
        const int64_t count = std::min<int64_t>(chunkRows, height - y);
        if (const KitStatus s = VisitBand(file, tiled, band, firstY + y, count, width, tileWidth, checkChunk))
            return s;
        y += count;
    }
    std::sort(spans->begin(), spans->end(),
              [](const ExrInput::Span& a, const ExrInput::Span& b) { return a.at < b.at; });
    return KIT_OK;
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
    PatchedFile patched(*this, header);
    ExrSource source(patched);
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.error_handler_fn = Quiet;
    init.user_data = &source;
    init.read_fn = ExrSource::Read;
    init.size_fn = ExrSource::Size;
    init.flags = EXR_CONTEXT_FLAG_SILENT_HEADER_PARSE;
    exr_context_t opened = nullptr;
    const exr_result_t started = exr_start_read(&opened, context->Path ? context->Path : "", &init);
    const std::unique_ptr<exr_context_t, void (*)(exr_context_t*)> finish(&opened, [](exr_context_t* c) {
        if (*c)
            exr_finish(c);
    });
    if (started != EXR_ERR_SUCCESS)
        return started == EXR_ERR_OUT_OF_MEMORY ? KIT_NO_MEMORY : KIT_NOT_THIS_FORMAT;
    const exr_context_t file = opened;
    try
    {
        exr_attr_box2i_t window;
        const exr_attr_chlist_t* list = nullptr;
        exr_compression_t compression;
        exr_storage_t storage;
        if (exr_get_data_window(file, 0, &window) || exr_get_channels(file, 0, &list) ||
            exr_get_compression(file, 0, &compression) || exr_get_storage(file, 0, &storage) || !list)
            return KIT_NOT_THIS_FORMAT;
        const int64_t width = int64_t(window.max.x) - window.min.x + 1;
        const int64_t height = int64_t(window.max.y) - window.min.y + 1;
        if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
            return KIT_NOT_THIS_FORMAT;
        if (storage != EXR_STORAGE_SCANLINE && storage != EXR_STORAGE_TILED)
            return KIT_NOT_THIS_FORMAT;
        // R, G and B, and A when there, whatever other channels the file
        // holds: luminance (Y) beside them is one more channel, not the
        // picture's colours. Luminance and chroma alone are not read.
        int types[4] = {-1, -1, -1, -1};
        bool subsampled = false;
        for (int i = 0; i < list->num_channels; ++i)
        {
            const exr_attr_chlist_entry_t& c = list->entries[i];
            const int k = ExrRows::Component(c.name.str);
            if (k < 0)
                continue;
            types[k] = c.pixel_type;
            subsampled = subsampled || c.x_sampling != 1 || c.y_sampling != 1;
        }
        if (types[0] < 0 || types[1] < 0 || types[2] < 0)
            return KIT_NOT_THIS_FORMAT;
        const int components = types[3] >= 0 ? 4 : 3;

        const bool floats = context->KeepDepth && !context->Thumbnail;
        exr_attr_preview_t preview{};
        const bool usePreview =
            context->Thumbnail && exr_attr_get_preview(file, 0, "preview", &preview) == EXR_ERR_SUCCESS;
        GflLoadDescription d;
        InitLoadInfo(&d);
        std::snprintf(d.Text, sizeof(d.Text), "OpenEXR");
        d.FileWidth = int32_t(width);
        d.FileHeight = int32_t(height);
        d.FileComponents = uint16_t(components);
        d.FileBits = 32;
        d.Compression = GFL_UNKNOWN_COMPRESSION;
        if (usePreview)
        {
            if (preview.width < 1 || preview.height < 1 || preview.width > INT32_MAX ||
                preview.height > INT32_MAX || uint64_t(preview.width) * 3 > UINT32_MAX || !preview.rgba)
                return KIT_READ_ERROR;
            d.Width = int32_t(preview.width);
            d.Height = int32_t(preview.height);
            d.ComponentsPerPixel = 1;
            d.BitsPerComponent = 24;
            d.BytesPerLine = uint32_t(3 * uint64_t(preview.width));
            if (const KitStatus s = BeginLoad(context, &d))
                return s;
            std::vector<uint8_t> row(d.BytesPerLine);
            for (int y = 0; y < d.Height; ++y)
            {
                const uint8_t* pixels = preview.rgba + size_t(y) * size_t(d.Width) * 4;
                for (int x = 0; x < d.Width; ++x)
                    std::memcpy(&row[size_t(x) * 3], pixels + size_t(x) * 4, 3);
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
        // The RGBA interface takes every channel at full resolution.
        if (subsampled)
            return KIT_READ_ERROR;

        // Chunks of scanlines, or rows of tiles of the first level.
        const bool tiled = storage == EXR_STORAGE_TILED;
        int32_t chunkRows = 0, tileWidth = 0;
        if (tiled ? exr_get_tile_sizes(file, 0, 0, 0, &tileWidth, &chunkRows)
                  : exr_get_scanlines_per_chunk(file, 0, &chunkRows))
            return KIT_READ_ERROR;
        if (chunkRows < 1 || (tiled && tileWidth < 1))
            return KIT_READ_ERROR;
        std::vector<uint8_t> row(d.BytesPerLine);
        const uint8_t* table = HalfToByteTable();
        // Component c of the row, from its samples.
        auto put = [&](int c, const half* samples) {
            for (int64_t x = 0; x < width; ++x)
            {
                const size_t at = size_t(x) * size_t(components) + size_t(c);
                if (floats)
                {
                    const float f = samples[x];
                    std::memcpy(row.data() + at * 4, &f, 4);
                }
                else
                {
                    row[at] = table[samples[x].bits()];
                }
            }
        };

        if (compression == EXR_COMPRESSION_DWAA || compression == EXR_COMPRESSION_DWAB)
        {
            // OpenEXR's C++ library decodes them once every chunk it may read
            // has been checked.
            std::vector<ExrInput::Span> spans;
            if (const KitStatus s = CheckDwaChunks(file, (header.flags & imagekit::kExrMultiPartFlag) != 0, window.min.y, height, width,
                                                   tiled, chunkRows, tileWidth, &spans))
                return s;
            ExrInput input(patched, context->Path ? context->Path : "");
            Imf::InputFile in(input);
            input.keepTo(std::move(spans));
            // Every row lands in the same samples: those of column x at
            // base + 2 x, from the window's first column.
            static const char* const kNames[4] = {"R", "G", "B", "A"};
            std::vector<half> planes[4];
            Imf::FrameBuffer buffer;
            for (int c = 0; c < components; ++c)
            {
                planes[c].resize(size_t(width));
                const uintptr_t first = reinterpret_cast<uintptr_t>(planes[c].data());
                const uintptr_t before = uintptr_t(intptr_t(window.min.x) * intptr_t(sizeof(half)));
                char* base = reinterpret_cast<char*>(first - before);
                buffer.insert(kNames[c], Imf::Slice(Imf::HALF, base, sizeof(half), 0));
            }
            in.setFrameBuffer(buffer);
            for (int64_t y = 0; y < height; ++y)
            {
                in.readPixels(int(window.min.y + y));
                for (int c = 0; c < components; ++c)
                    put(c, planes[c].data());
                if (PutLines(context, -1, row.data()) != KIT_OK)
                    break;
            }
            return EndLoad(context, 0, 0, nullptr);
        }

        ExrRows rows(file, width);
        rows.choose(types);
        rows.resize(std::min<int64_t>(chunkRows, height));
        std::vector<half> samples(static_cast<size_t>(width));
        for (int64_t y = 0, band = 0; y < height; ++band)
        {
            const int64_t count = std::min<int64_t>(chunkRows, height - y);
            const KitStatus decoded =
                VisitBand(file, tiled, band, window.min.y + y, count, width, tileWidth,
                          [&](const exr_chunk_info_t& chunk, int64_t x0) { return rows.decode(chunk, x0); });
            if (decoded != KIT_OK)
                return decoded;
            for (int64_t r = 0; r < count; ++r)
            {
                for (int c = 0; c < components; ++c)
                {
                    rows.halves(c, r, samples.data());
                    put(c, samples.data());
                }
                if (PutLines(context, -1, row.data()) != KIT_OK)
                    return EndLoad(context, 0, 0, nullptr);
            }
            y += count;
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
