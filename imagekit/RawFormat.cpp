// Camera raw files through LibRaw (its thread-safe build). LibRaw reads the
// file the kit opened, through a stream on its descriptor: the path is never
// opened again.
//
// Full loads develop the whole picture. Thumbnails take the camera's preview
// when allowed and it shows the developed picture (same proportions, not
// turned, large enough), else a half-size development when that still covers
// the wanted size, else the full one.
#include "imagekit/Bitmap.h"
#include "imagekit/DescriptorReader.h"
#include "imagekit/FormatTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include <libraw/libraw.h>

namespace imagekit
{
bool IsRawFileName(const char* path)
{
    static const char* const kExtensions[] = {".arw", ".crw", ".cr2", ".raf", ".nef", ".dng", ".srf",
                                              ".sr2", ".orf", ".mrw", ".pef", ".mef", ".mos"};
    if (!path)
        return false;
    const size_t n = std::strlen(path);
    for (const char* e : kExtensions)
        if (n >= 4 && strcasecmp(path + n - 4, e) == 0)
            return true;
    return false;
}

namespace
{
// LibRaw with a look at how it would unpack its thumbnail. Some of its
// thumbnail writers trust sizes from the file and write past their buffers,
// and any of them allocates the length the file declares.
class KitRaw : public LibRaw
{
public:
    using LibRaw::LibRaw;

    // A JPEG or 8-bit RGB preview whose declared bytes lie inside the file.
    bool previewInsideFile()
    {
        if (thumb_load_raw || (write_thumb != &KitRaw::jpeg_thumb && write_thumb != &KitRaw::ppm_thumb))
            return false;
        const internal_data_t& data = libraw_internal_data.internal_data;
        if (!data.input)
            return false;
        const int64_t size = data.input->size();
        const int64_t offset = data.toffset, length = imgdata.thumbnail.tlength;
        if (offset <= 0 || length <= 0 || offset > size || length > size - offset)
            return false;
        if (write_thumb == &KitRaw::ppm_thumb)
        {
            const int64_t w = imgdata.thumbnail.twidth, h = imgdata.thumbnail.theight;
            const unsigned misc = unsigned(libraw_internal_data.unpacker_data.thumb_misc);
            // 8 bits per sample: three bytes a pixel, all of them in the file.
            if (w < 1 || h < 1 || (misc & 31) != 8 || w * h * 3 > length)
                return false;
        }
        return true;
    }

    // Whether the sensor data's lossless JPEG frames, if it has any, are
    // ones LibRaw's loader lays exactly onto the sensor (below).
    bool losslessFramesFit()
    {
        libraw_decoder_info_t decoder{};
        if (get_decoder_info(&decoder) != LIBRAW_SUCCESS || !decoder.decoder_name)
            return true;
        if (std::strcmp(decoder.decoder_name, "lossless_dng_load_raw()") == 0)
            return dngFramesFit();
        if (std::strcmp(decoder.decoder_name, "lossless_jpeg_load_raw()") == 0)
            return cameraFrameFits();
        return true;
    }

    // LibRaw's TIFF parser makes the sensor's colour pattern from a
    // CFAPattern tag (33422, or Kodak's 64777) and a CFAPlaneColor tag
    // (50710) through a pattern and a table it keeps in locals it never
    // clears: a plane colour tag without a pattern read before it in its
    // directory, a pattern cut by the end of the file, or a pattern colour
    // that no plane colour names takes what the stack held there (left by
    // earlier calls, from heap bytes). Walks the directories it reads from
    // the header (the chain and sub-directories, not makers' notes) as it
    // does, before it decodes; false where it would read an unset entry.
    bool coloursFromTags()
    {
        LibRaw_abstract_datastream* in = libraw_internal_data.internal_data.input;
        uint8_t head[8];
        if (!in || in->seek(0, SEEK_SET) != 0 || in->read(head, 1, 8) != 8 || head[0] != head[1] ||
            (head[0] != 'I' && head[0] != 'M'))
            return true;
        TagWalk walk{in, head[0] == 'M', in->size()};
        for (uint32_t next = walk.u32(head + 4); next != 0 && walk.directories < kDirectories;)
        {
            const Walked w = walkDirectory(walk, next, &next);
            if (w == Walked::Unset)
                return false;
            if (w == Walked::Stop)
                break;
        }
        return true;
    }

private:
    // LibRaw's lossless DNG loader decodes, for each tile (or for its one
    // strip), the rows and columns its JPEG frame declares, whatever the tile
    // holds, and goes on with zero bits once the data runs out: a forged frame
    // of a few bytes costs minutes. It stops at the first tile without a
    // frame it can start, leaves what a frame does not reach unwritten (the
    // buffer's earlier bytes), and decodes DCT frames (SOF1) into every other
    // row, others not at all. So every frame the loader will read must be one
    // it starts, lossless (SOF3), with its header inside the file, and lay
    // exactly the tile's samples onto it: as many rows as the tile (the
    // strip: the picture's height), each mapped to one row of the tile's
    // width, every sample of it used once (LibRaw takes `tiff_samples` of a
    // frame row's samples a pixel, from the next row or its zeroed buffer when
    // the row runs out). Walks the tiles as that loader does, before it runs.
    bool dngFramesFit()
    {
        LibRaw_abstract_datastream* in = libraw_internal_data.internal_data.input;
        const unpacker_data_t& u = libraw_internal_data.unpacker_data;
        const unsigned rawWidth = imgdata.sizes.raw_width, rawHeight = imgdata.sizes.raw_height;
        if (!in || u.tiff_samples == 0)
            return false;
        const int64_t size = in->size();
        const bool tiled = u.tile_length < INT_MAX;
        // A tile's rows, and the columns after which the loader starts the next row.
        const uint64_t rows = tiled ? u.tile_length : rawHeight;
        const uint64_t columns = std::min(u.tile_width, rawWidth);
        // Tiled, each step reads the frame's offset from the table at `at`; in
        // a strip the frame is at `at` itself. Every step moves 4 bytes on, so
        // the walk ends within the file.
        int64_t at = u.data_offset;
        for (unsigned row = 0, column = 0; row < rawHeight; at += 4)
        {
            if (at < 0 || at > size - 4 || in->seek(at, SEEK_SET) != 0)
                return false;
            Frame f;
            if (!readFrame(tiled ? int64_t(get4()) : at, size, &f) || !frameLaysOnto(f, rows, columns))
                return false;
            if ((column += u.tile_width) >= rawWidth)
                row += u.tile_length + (column = 0);
        }
        return true;
    }

    // LibRaw's loader of other cameras' lossless JPEG (Canon's CR2, Kodak's)
    // decodes the one frame at the data's start into the sensor's rows one
    // after the other (or through Canon's slices of columns), and returns
    // without a word where it cannot start the frame: what the frame does not
    // reach keeps what the buffer held. So the frame must be one it starts,
    // lossless, and hold exactly the sensor's samples, its slices filling
    // the sensor's width and a frame of rows taken in two fields (the odd
    // ones from the bottom up) a frame row a sensor row. (LibRaw's one
    // camera of 3984 columns moves every sample two places back, leaving the
    // last two of the bottom row, which the picture leaves out, unwritten.)
    bool cameraFrameFits()
    {
        const unpacker_data_t& u = libraw_internal_data.unpacker_data;
        LibRaw_abstract_datastream* in = libraw_internal_data.internal_data.input;
        const uint64_t rawWidth = imgdata.sizes.raw_width, rawHeight = imgdata.sizes.raw_height;
        Frame f;
        if (!in || !readFrame(u.data_offset, in->size(), &f) || !f.decodable())
            return false;
        if (f.rows * f.columns * f.components != rawWidth * rawHeight)
            return false;
        if (u.cr2_slice[0] &&
            (u.cr2_slice[1] == 0 || uint64_t(u.cr2_slice[0]) * u.cr2_slice[1] + u.cr2_slice[2] != rawWidth))
            return false;
        if ((u.load_flags & 1) &&
            (f.columns * f.components != rawWidth || imgdata.sizes.height != rawHeight))
            return false;
        return true;
    }

    // LibRaw's count of directories it reads, and of entries in one.
    static constexpr int kDirectories = LIBRAW_IFD_MAXCOUNT;
    static constexpr unsigned kEntries = 512;

    enum class Walked
    {
        On,
        Stop,   // LibRaw stops reading directories there
        Unset,  // it would read an unset entry
    };

    struct TagWalk
    {
        LibRaw_abstract_datastream* in;
        bool big;
        int64_t size;
        int directories = 0;
        bool xtrans = false;  // a 6 x 6 pattern: no colour table made
        uint32_t u16(const uint8_t* p) const { return big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]; }
        uint32_t u32(const uint8_t* p) const
        {
            return big ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                       : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
        }
        // Up to n bytes at `at`; how many the file holds.
        size_t bytes(int64_t at, uint8_t* out, size_t n) const
        {
            if (at < 0 || at >= size || in->seek(at, SEEK_SET) != 0)
                return 0;
            const int got = in->read(out, 1, size_t(std::min<int64_t>(int64_t(n), size - at)));
            return got > 0 ? size_t(got) : 0;
        }
    };

    // The directory at `at`, and the offset of the next one.
    Walked walkDirectory(TagWalk& walk, uint32_t at, uint32_t* next)
    {
        *next = 0;
        if (walk.directories++ >= kDirectories)
            return Walked::Stop;
        uint8_t b[12];
        if (walk.bytes(at, b, 2) != 2)
            return Walked::Stop;
        const unsigned entries = walk.u16(b);
        if (entries > kEntries)
            return Walked::Stop;
        // The pattern's colours as read (unset past `read`), the plane
        // colours (LibRaw's defaults first), and the table's set entries.
        uint8_t pattern[16] = {}, planes[4] = {0, 1, 2, 3};
        unsigned period = 16, read = 0;
        bool set[256] = {};
        auto guess = [&](unsigned colours) {
            for (unsigned c = 0; c < colours; ++c)
                set[planes[c]] = true;
            for (unsigned i = 0; i < 16; ++i)
                if (i % period >= read || !set[pattern[i % period]])
                    return false;
            return true;
        };
        static const unsigned kUnit[19] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 2, 8, 8, 8, 8};
        for (unsigned e = 0; e < entries; ++e)
        {
            const int64_t entry = int64_t(at) + 2 + 12 * int64_t(e);
            if (walk.bytes(entry, b, 12) != 12)
                return Walked::Stop;
            const unsigned tag = walk.u16(b), type = walk.u16(b + 2);
            const uint32_t count = walk.u32(b + 4);
            const int64_t data =
                uint64_t(count) * kUnit[type <= 18 ? type : 0] > 4 ? int64_t(walk.u32(b + 8)) : entry + 8;
            uint8_t v[16];
            switch (tag)
            {
            case 33421:  // CFARepeatPatternDim
                if (walk.bytes(data, v, 4) == 4 && walk.u16(v) == 6 && walk.u16(v + 2) == 6)
                    walk.xtrans = true;
                break;
            case 33422:  // CFAPattern
                if (walk.xtrans)
                    break;
                [[fallthrough]];
            case 64777:  // Kodak's
            {
                if (count == 36)
                {
                    walk.xtrans = true;
                    break;
                }
                if (count == 0)
                    break;
                period = std::min<uint32_t>(count, 16);
                read = unsigned(walk.bytes(data, pattern, period));
                if (read < period)
                    return Walked::Unset;
                unsigned colours = 0, seen = 0;
                for (unsigned i = 0; i < period && colours < 4; ++i)
                    if (pattern[i] <= 31)
                    {
                        colours += !(seen & (1u << pattern[i]));
                        seen |= 1u << pattern[i];
                    }
                if (seen == 070)
                    std::memcpy(planes, "\003\004\005", 3);  // CMY
                if (seen == 072)
                    std::memcpy(planes, "\005\003\004\001", 4);  // GMCY
                if (!guess(colours))
                    return Walked::Unset;
                break;
            }
            case 50710:  // CFAPlaneColor
            {
                if (walk.xtrans)
                    break;
                const unsigned colours = std::min<uint32_t>(count, 4);
                walk.bytes(data, planes, colours);
                if (!guess(colours))
                    return Walked::Unset;
                break;
            }
            case 330:  // SubIFDs
                for (uint32_t i = 0; i < std::min<uint32_t>(count, 1000); ++i)
                {
                    uint32_t ignored = 0;
                    if (walk.bytes(data + 4 * int64_t(i), v, 4) != 4)
                        break;
                    const Walked w = walkDirectory(walk, walk.u32(v), &ignored);
                    if (w == Walked::Unset)
                        return w;
                    if (w == Walked::Stop)
                        break;
                }
                break;
            }
        }
        if (walk.bytes(int64_t(at) + 2 + 12 * int64_t(entries), b, 4) == 4)
            *next = walk.u32(b);
        return Walked::On;
    }

    // What the loader takes from a lossless JPEG frame's header.
    struct Frame
    {
        unsigned algorithm = 0;        // the last frame marker's: 0xC3 lossless
        int bits = 0;                  // its precision less the scan's point transform
        uint64_t rows = 0, columns = 0, components = 0;
        bool firstTable = false;       // a Huffman table 0 defined

        // Whether LibRaw starts the frame and decodes it as lossless.
        bool decodable() const
        {
            return algorithm == 0xC3 && bits >= 1 && bits <= 16 && firstTable && components >= 1 &&
                   components <= 6 && rows != 0 && columns != 0;
        }
    };

    // Reads the frame header at `at` as LibRaw's ljpeg_start reads it: the
    // start marker, then up to the scan each marker and its segment, all into
    // one zeroed 64 KiB buffer (a field read past a short segment is what the
    // buffer held before). False where it would not start the frame, where a
    // segment runs past the file, and where a Huffman table runs past its
    // segment (LibRaw would read on, even past its buffer).
    bool readFrame(int64_t at, int64_t size, Frame* f)
    {
        LibRaw_abstract_datastream* in = libraw_internal_data.internal_data.input;
        m_segment.assign(0x10000, 0);
        uint8_t* data = m_segment.data();
        if (at > size - 2 || in->seek(at, SEEK_SET) != 0 || in->read(data, 1, 2) != 2 || data[0] != 0xFF ||
            data[1] != 0xD8)
            return false;
        at += 2;
        unsigned subsampled = 0;
        for (int markers = 0; markers <= 1024; ++markers)
        {
            if (at > size - 4 || in->read(data, 1, 4) != 4)
                return false;
            const unsigned tag = unsigned(data[0]) << 8 | data[1];
            const unsigned length = uint16_t((unsigned(data[2]) << 8 | data[3]) - 2);  // as LibRaw, 0 and 1 wrap
            if (tag <= 0xFF00 || length > size - at - 4 || in->read(data, 1, length) != int(length))
                return false;
            at += 4 + length;
            switch (tag)
            {
            case 0xFFC3:
                // Sampling factors other than 1 x 1 add components (Canon's sRAW).
                subsampled = ((data[7] >> 4) * (data[7] & 15) - 1) & 3;
                [[fallthrough]];
            case 0xFFC1:
            case 0xFFC0:
                f->algorithm = tag & 0xFF;
                f->bits = data[0];
                f->rows = unsigned(data[1]) << 8 | data[2];
                f->columns = unsigned(data[3]) << 8 | data[4];
                f->components = data[5] + subsampled;
                // Outside DNG, LibRaw takes a frame header of one component
                // for a camera's that counts a byte short, and skips one.
                if (length == 9 && imgdata.idata.dng_version == 0)
                {
                    uint8_t skipped = 0;
                    if (at >= size || in->read(&skipped, 1, 1) != 1)
                        return false;
                    at += 1;
                }
                break;
            case 0xFFC4:
                // Tables of classes 0 and 1, ids 0 to 3: 16 counts, then the codes.
                for (unsigned p = 0; p < length && (data[p] & ~19u) == 0;)
                {
                    const unsigned table = data[p++];
                    if (length - p < 16)
                        return false;
                    unsigned codes = 0;
                    for (int i = 0; i < 16; ++i)
                        codes += data[p++];
                    if (length - p < codes)
                        return false;
                    p += codes;
                    f->firstTable = f->firstTable || table == 0;
                }
                break;
            case 0xFFDA:
                f->bits -= data[3 + data[0] * 2] & 15;
                return true;
            }
        }
        return false;
    }

    // Whether the loader lays the frame exactly onto a tile of `rows` rows of
    // `columns` pixels, each taking `tiff_samples` samples of a frame row.
    bool frameLaysOnto(const Frame& f, uint64_t rows, uint64_t columns) const
    {
        if (!f.decodable())
            return false;
        const uint64_t samples = libraw_internal_data.unpacker_data.tiff_samples;
        const bool mosaic = imgdata.idata.filters != 0;
        // The pixels the loader takes from a frame row, as it counts them.
        uint64_t pixels = f.columns;
        if (mosaic)
            pixels *= f.components;
        if (mosaic && samples == 2)  // Fuji's Super CCD
            pixels /= 2;
        if (samples == 1 && f.components > 1 && f.components * pixels == imgdata.sizes.raw_width)
            pixels *= f.components;
        return f.rows == rows && pixels == columns && pixels * samples == f.columns * f.components;
    }

    std::vector<uint8_t> m_segment;
};

// The kit's open file as LibRaw's input.
class DescriptorStream : public LibRaw_abstract_datastream
{
public:
    explicit DescriptorStream(int fd) : m_in(fd) {}

    int valid() override { return m_in.valid() ? 1 : 0; }
    int read(void* ptr, size_t size, size_t count) override
    {
        if (size == 0 || count > SIZE_MAX / size)
            return 0;
        return int(m_in.read(ptr, size * count) / size);
    }
    int seek(INT64 offset, int whence) override
    {
        return m_in.seek(int64_t(offset), whence) ? 0 : -1;
    }
    INT64 tell() override { return m_in.tell(); }
    INT64 size() override { return m_in.size(); }
    int get_char() override { return m_in.get(); }
    // As fgets: up to a line feed (kept) or sz - 1 bytes; null when nothing is left.
    char* gets(char* s, int sz) override
    {
        if (!s || sz < 1)
            return nullptr;
        int n = 0;
        while (n < sz - 1)
        {
            const int c = m_in.get();
            if (c < 0)
                break;
            s[n++] = char(c);
            if (c == '\n')
                break;
        }
        s[n] = 0;
        return n > 0 ? s : nullptr;
    }
    // LibRaw asks for one "%d" or "%f" at a time: blanks, then the number.
    int scanf_one(const char* fmt, void* val) override
    {
        int c = m_in.get();
        while (c >= 0 && std::isspace(c))
            c = m_in.get();
        char text[64];
        size_t n = 0;
        while (c >= 0 && !std::isspace(c) && n < sizeof(text))
        {
            text[n++] = char(c);
            c = m_in.get();
        }
        const char* end = text + n;
        const char* start = n > 0 && text[0] == '+' ? text + 1 : text;
        std::from_chars_result r{};
        if (std::strcmp(fmt, "%d") == 0)
            r = std::from_chars(start, end, *static_cast<int*>(val));
        else
            r = std::from_chars(start, end, *static_cast<float*>(val));
        // What follows the number is read again.
        m_in.seek(m_in.tell() - int64_t(end - r.ptr) - (c >= 0 ? 1 : 0));
        return r.ec == std::errc() ? 1 : EOF;
    }
    int eof() override { return m_in.tell() >= m_in.size() ? 1 : 0; }
    void* make_jas_stream() override { return nullptr; }

private:
    DescriptorReader m_in;
};

GflError CodeOf(int librawError)
{
    switch (librawError)
    {
    case LIBRAW_SUCCESS:
        return GFL_NO_ERROR;
    case LIBRAW_UNSUFFICIENT_MEMORY:
    case LIBRAW_TOO_BIG:
    case LIBRAW_MEMPOOL_OVERFLOW:
        return GFL_ERROR_NO_MEMORY;
    case LIBRAW_FILE_UNSUPPORTED:
    case LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE:
        return GFL_ERROR_UNKNOWN_FORMAT;
    default:
        return GFL_ERROR_FILE_READ;
    }
}

struct ImageDeleter
{
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using Developed = std::unique_ptr<libraw_processed_image_t, ImageDeleter>;

struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};

class RawReader : public PictureReader
{
public:
    RawReader(FILE* file, const ReaderOptions& options) : m_options(options), m_stream(file ? fileno(file) : -1)
    {
        GflLoadParams defaults;
        DefaultLoadParams(&defaults);
        m_params = options.params ? *options.params : defaults;
        m_bits = (m_params.Flags & GFL_LOAD_ORIGINAL_DEPTH) ? 16 : 8;
    }

    GflError readHeader(GflFileInformation& info) override
    {
        if (!m_stream.valid())
            return GFL_ERROR_FILE_READ;
        if (const GflError e = open())
            return e;
        // The developed picture's size: pixel aspect and turn applied.
        libraw_data_t& d = m_raw->imgdata;
        m_flip = d.sizes.flip;
        if (const GflError e = CodeOf(m_raw->adjust_sizes_info_only()))
            return e;
        width = d.sizes.iwidth;
        height = d.sizes.iheight;
        m_reopen = true;  // the size query leaves LibRaw unable to develop
        if (width < 1 || height < 1)
            return GFL_ERROR_UNKNOWN_FORMAT;
        if (int64_t(width) * height * 3 * 2 >= kMaxPixelBytes)
            return GFL_ERROR_NO_MEMORY;
        info.Width = width;
        info.Height = height;
        info.ComponentsPerPixel = 3;
        info.BitsPerComponent = 16;
        info.ColorModel = GFL_CM_RGB;
        info.Compression = GFL_UNKNOWN_COMPRESSION;
        std::snprintf(info.CompressionDescription, sizeof(info.CompressionDescription), "Camera raw");
        layout = PlainLayout(3, m_bits);
        return GFL_NO_ERROR;
    }

    GflError reduceTo(int wantWidth, int wantHeight) override
    {
        if (m_options.embeddedThumbnail && usePreview(wantWidth, wantHeight))
            return GFL_NO_ERROR;
        const bool half = (int64_t(width) + 1) / 2 >= wantWidth && (int64_t(height) + 1) / 2 >= wantHeight;
        return develop(half);
    }

    GflError start() override
    {
        if (!m_developed && m_preview.empty())
        {
            const int predictedWidth = width, predictedHeight = height;
            if (const GflError e = develop(false))
                return e;
            if (width != predictedWidth || height != predictedHeight)
                return GFL_ERROR_FILE_READ;
        }
        return GFL_NO_ERROR;
    }

    GflError readRow(uint8_t* row) override
    {
        const size_t rowBytes = size_t(width) * size_t(layout.bytesPerPixel());
        const uint8_t* from = nullptr;
        if (!m_preview.empty())
        {
            if (size_t(m_next + 1) * rowBytes > m_preview.size())
                return GFL_ERROR_FILE_READ;
            from = m_preview.data() + rowBytes * size_t(m_next);
        }
        else
        {
            if (!m_pixels)
            {
                if (!m_developed)
                    return GFL_ERROR_FILE_READ;
                int error = LIBRAW_SUCCESS;
                m_pixels.reset(m_raw->dcraw_make_mem_image(&error));
                if (!m_pixels)
                    return error != LIBRAW_SUCCESS ? CodeOf(error) : GFL_ERROR_NO_MEMORY;
                m_raw->recycle();
                if (m_pixels->type != LIBRAW_IMAGE_BITMAP || m_pixels->width != width ||
                    m_pixels->height != height || m_pixels->colors != 3 || m_pixels->bits != m_bits)
                    return GFL_ERROR_FILE_READ;
            }
            if (size_t(m_next + 1) * rowBytes > m_pixels->data_size)
                return GFL_ERROR_FILE_READ;
            from = m_pixels->data + rowBytes * size_t(m_next);
        }
        std::memcpy(row, from, rowBytes);
        ++m_next;
        return GFL_NO_ERROR;
    }

    // A developed picture goes straight from LibRaw into the record.
    bool canReadAll() const override { return m_developed && !m_pixels && m_preview.empty() && m_next == 0; }

    GflError readAll(uint8_t* data, size_t stride) override
    {
        if (!canReadAll() || stride > size_t(INT32_MAX))
            return GFL_ERROR_FILE_READ;
        const GflError e = CodeOf(m_raw->copy_mem_image(data, int(stride), 0));
        m_raw->recycle();
        m_developed = false;
        m_next = height;
        return e;
    }

private:
    // Opens the file, again on the same LibRaw object after a size query
    // or a development (a new object costs more than a second header read).
    GflError open()
    {
        if (m_raw)
            m_raw->recycle();
        else
            m_raw = std::make_unique<KitRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
        m_stream.seek(0, SEEK_SET);
        return CodeOf(m_raw->open_datastream(&m_stream));
    }

    GflError develop(bool half)
    {
        if (m_reopen)
        {
            if (const GflError e = open())
                return e;
            m_reopen = false;
        }
        libraw_output_params_t& o = m_raw->imgdata.params;
        o.use_auto_wb = m_params.RawAutoWhiteBalance;
        o.use_camera_wb = m_params.RawCameraWhiteBalance;
        o.no_auto_bright = !m_params.RawAutoBrightness;
        o.bright = m_params.RawBrightness;
        o.aber[0] = m_params.RawRedScaling;
        o.aber[2] = m_params.RawBlueScaling;
        o.gamm[0] = m_params.RawGamma;
        o.output_bps = m_bits;
        o.half_size = half ? 1 : 0;
        if (!m_raw->losslessFramesFit() || !m_raw->coloursFromTags())
            return GFL_ERROR_FILE_READ;
        if (const GflError e = CodeOf(m_raw->unpack()))
            return e;
        if (const GflError e = CodeOf(m_raw->dcraw_process()))
            return e;
        // The developed size; the pixels are copied out by readAll or
        // readRow, with the output curve applied.
        int w = 0, h = 0, colors = 0, bps = 0;
        m_raw->get_mem_image_format(&w, &h, &colors, &bps);
        if (colors != 3 || bps != m_bits || w < 1 || h < 1 || int64_t(w) * h * 3 * (m_bits / 8) >= kMaxPixelBytes)
            return GFL_ERROR_FILE_READ;
        m_reopen = true;
        m_developed = true;
        width = w;
        height = h;
        layout = PlainLayout(3, m_bits);
        return GFL_NO_ERROR;
    }

    // Takes the camera's preview when it shows the picture as developed:
    // previews keep the sensor's orientation, so a turned picture never takes
    // one, and one of other proportions (a letterboxed or squeezed preview)
    // neither. A preview that fails to decode is passed over.
    bool usePreview(int wantWidth, int wantHeight)
    {
        if (m_flip != 0)
            return false;
        if (m_reopen)
        {
            if (open() != GFL_NO_ERROR)
                return false;
            m_reopen = false;
        }
        if (!m_raw->previewInsideFile() || m_raw->unpack_thumb() != LIBRAW_SUCCESS)
            return false;
        const libraw_thumbnail_t& t = m_raw->imgdata.thumbnail;
        if (!t.thumb || t.tlength == 0)
            return false;
        std::vector<uint8_t> pixels;
        int w = 0, h = 0, channels = 0;
        if (t.tformat == LIBRAW_THUMBNAIL_BITMAP)
        {
            w = t.twidth;
            h = t.theight;
            channels = t.tcolors;
            if ((channels != 1 && channels != 3) || w < 1 || h < 1 ||
                uint64_t(w) * h * channels > t.tlength || !matches(w, h, wantWidth, wantHeight))
                return false;
            pixels.assign(t.thumb, t.thumb + size_t(w) * h * channels);
        }
        else if (t.tformat == LIBRAW_THUMBNAIL_JPEG)
        {
            if (!decodeJpeg(t.thumb, t.tlength, wantWidth, wantHeight, &pixels, &w, &h, &channels))
                return false;
        }
        else
        {
            return false;
        }
        m_preview = std::move(pixels);
        width = w;
        height = h;
        layout = PlainLayout(channels, 8);
        return true;
    }

    // Same proportions as the developed picture (within a pixel) and at
    // least the wanted size.
    bool matches(int64_t w, int64_t h, int wantWidth, int wantHeight) const
    {
        const int64_t W = width, H = height;
        const int64_t expected = (w * H * 2 + W) / (2 * W);
        return expected - h <= 1 && h - expected <= 1 && w >= wantWidth && h >= wantHeight && w <= W && h <= H;
    }

    // Decodes a JPEG preview through the kit's JPEG reader, reduced by its
    // scale while still covering the wanted size.
    bool decodeJpeg(const char* data, size_t size, int wantWidth, int wantHeight, std::vector<uint8_t>* pixels,
                    int* w, int* h, int* channels)
    {
        std::unique_ptr<FILE, FileCloser> memory(fmemopen(const_cast<char*>(data), size, "rb"));
        if (!memory)
            return false;
        std::unique_ptr<PictureReader> jpeg = MakeJpegReader(memory.get(), ReaderOptions{});
        GflFileInformation info;
        std::memset(&info, 0, sizeof(info));
        if (!jpeg || jpeg->readHeader(info) != GFL_NO_ERROR || !matches(info.Width, info.Height, wantWidth, wantHeight))
            return false;
        // The decoded size at the reduced scale covers the wanted one.
        if (jpeg->reduceTo(wantWidth, wantHeight) != GFL_NO_ERROR || jpeg->start() != GFL_NO_ERROR)
            return false;
        const PixelLayout plain = PlainLayout(jpeg->layout.channels, 8);
        if (jpeg->layout != plain || jpeg->width < 1 || jpeg->height < 1)
            return false;
        const size_t rowBytes = size_t(jpeg->width) * size_t(plain.channels);
        pixels->assign(rowBytes * size_t(jpeg->height), 0);
        for (int y = 0; y < jpeg->height; ++y)
            if (jpeg->readRow(pixels->data() + rowBytes * size_t(y)) != GFL_NO_ERROR)
                return false;
        *w = jpeg->width;
        *h = jpeg->height;
        *channels = plain.channels;
        return true;
    }

    ReaderOptions m_options;
    DescriptorStream m_stream;  // outlives m_raw, which reads it
    GflLoadParams m_params;
    int m_bits = 8;
    int m_flip = 0;
    std::unique_ptr<KitRaw> m_raw;
    bool m_reopen = false;
    bool m_developed = false;  // LibRaw holds the developed picture
    Developed m_pixels;
    std::vector<uint8_t> m_preview;
    int m_next = 0;
};
}  // namespace

std::unique_ptr<PictureReader> MakeRawReader(FILE* file, const ReaderOptions& options)
{
    return std::make_unique<RawReader>(file, options);
}
}  // namespace imagekit
