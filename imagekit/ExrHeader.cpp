#include "imagekit/ExrHeader.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace imagekit
{
namespace
{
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

void PutUint32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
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

// A multi-part file's "type" attribute.
ExrPart::Kind KindOfType(const std::string& type, bool* tiled)
{
    *tiled = type == "tiledimage" || type == "deeptile";
    if (type == "scanlineimage")
        return ExrPart::kScanlines;
    if (type == "tiledimage")
        return ExrPart::kTiles;
    if (type == "deepscanline" || type == "deeptile")
        return ExrPart::kDeep;
    return ExrPart::kUnknown;
}

// Scanlines per chunk of each compression method; false for a method
// OpenEXR does not know.
bool LinesPerChunk(int compression, int64_t* lines)
{
    static const int64_t kLines[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
    if (compression < 0 || compression > 9)
        return false;
    *lines = kLines[compression];
    return true;
}

// The most bytes of samples of the type (0 unsigned int, 1 half, 2 float)
// that one byte of a chunk packed by the method can unpack to, from the
// method's structure (a writer stores a chunk that would not shrink as it is).
double MostUnpackedPerByte(int compression, int type)
{
    // Deflate codes a 258-byte match in 2 bits at best: 1-bit length and
    // distance codes.
    constexpr double kDeflate = 258 * 8 / 2;
    switch (compression)
    {
    case 1:  // RLE: a run of 128 bytes in 2
        return 64;
    case 2:  // ZIPS and ZIP: the samples' bytes, deflated
    case 3:
        return kDeflate;
    case 4:
        // PIZ: Huffman-coded 16-bit values; the run code (1 bit, then an
        // 8-bit count) repeats the last value 255 times: 510 bytes in 9 bits.
        return 510.0 * 8 / 9;
    case 5:  // PXR24: floats cut to 24 bits, other types kept whole, then deflated
        return type == 2 ? kDeflate * 4 / 3 : kDeflate;
    case 6:  // B44: a block of 4 x 4 halves in 14 bytes; other types stored as they are
        return type == 1 ? 32.0 / 14 : 1;
    case 7:  // B44A: a flat block of halves in 3 bytes
        return type == 1 ? 32.0 / 3 : 1;
    case 8:  // DWAA and DWAB: channels coded by runs (128 bytes in 2), then deflated, pack
    case 9:  // the most; a flat 8 x 8 DCT block of floats (256 bytes) still costs a
             // deflated DC value and an end of block in Huffman runs, about 1/160 byte
        return 64 * kDeflate;
    default:  // stored as they are
        return 1;
    }
}

// floor(log2 x), or its ceiling when rounding up, for x >= 1, as OpenEXR
// counts levels.
int64_t RoundLog2(int64_t x, int rounding)
{
    int64_t log = 0;
    bool rest = false;
    for (; x > 1; x >>= 1, ++log)
        rest = rest || (x & 1) != 0;
    return log + (rounding == 1 && rest ? 1 : 0);
}

// The tiles along one side of every level of a side `size` pixels long,
// added up (at most 32 levels of at most 2^31 tiles).
int64_t TilesOfLevels(int64_t size, int64_t levels, int64_t tile, int rounding, std::vector<int64_t>* each)
{
    int64_t total = 0;
    for (int64_t level = 0; level < levels; ++level)
    {
        int64_t side = size >> level;
        if (rounding == 1 && (side << level) < size)
            ++side;
        const int64_t tiles = (std::max<int64_t>(side, 1) + tile - 1) / tile;
        if (each)
            each->push_back(tiles);
        total += tiles;
    }
    return total;
}

// The tiles of every level of a tiled part (its offset table's entries),
// or more than `most` when there are more than that.
int64_t TileCount(const ExrPart& p, int64_t most)
{
    const int64_t w = p.width, h = p.height;
    if (p.levelMode == 2)
    {
        // Rip-maps: every pair of a width level and a height level.
        const int64_t across = TilesOfLevels(w, RoundLog2(w, p.rounding) + 1, p.tileWidth, p.rounding, nullptr);
        const int64_t down = TilesOfLevels(h, RoundLog2(h, p.rounding) + 1, p.tileHeight, p.rounding, nullptr);
        return across > most / down ? most + 1 : across * down;
    }
    const int64_t levels = p.levelMode == 1 ? RoundLog2(std::max(w, h), p.rounding) + 1 : 1;
    std::vector<int64_t> across, down;
    TilesOfLevels(w, levels, p.tileWidth, p.rounding, &across);
    TilesOfLevels(h, levels, p.tileHeight, p.rounding, &down);
    int64_t total = 0;
    // Each product is below 2^62; the sum stops once past `most`.
    for (size_t level = 0; level < across.size() && total <= most; ++level)
        total += across[level] * down[level];
    return total;
}

// A tile description OpenEXR accepts, and tiles cut to the data window.
KitStatus CheckTiles(ExrPart& p, std::vector<ExrHeader::Patch>* patches)
{
    if (!p.sawTiles || p.tileWidth < 1 || p.tileHeight < 1 || p.tileWidth > INT32_MAX ||
        p.tileHeight > INT32_MAX || p.levelMode > 2 || p.rounding > 1)
        return KIT_NOT_THIS_FORMAT;
    if (p.tileWidth <= p.width && p.tileHeight <= p.height)
        return KIT_OK;
    // Every level is at most the window's size: one tile across (or down)
    // before and after.
    p.tileWidth = uint32_t(std::min<int64_t>(p.tileWidth, p.width));
    p.tileHeight = uint32_t(std::min<int64_t>(p.tileHeight, p.height));
    ExrHeader::Patch patch{p.tilesAt, {}};
    PutUint32(patch.bytes, p.tileWidth);
    PutUint32(patch.bytes + 4, p.tileHeight);
    patches->push_back(patch);
    return KIT_OK;
}
}  // namespace

bool ReadExrHeader(CStream& file, ExrHeader* header)
{
    if (file.StreamSeek(0, SEEK_END) != 0)
        return false;
    const int64_t size = file.StreamTell();
    if (size < 0 || file.StreamSeek(0, SEEK_SET) != 0)
        return false;
    header->fileSize = size;
    HeaderReader in(file, size);
    uint8_t start[8];
    if (!in.bytes(start, 8) || Int32At(start) != 20000630)
        return false;
    const uint32_t flags = uint32_t(Int32At(start + 4));
    header->flags = flags;
    const bool multiPart = (flags & kExrMultiPartFlag) != 0;
    const size_t longest = (flags & kExrLongNamesFlag) ? 255 : 31;
    header->parts.assign(1, ExrPart{});
    bool sawType = false;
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
            // Every header of a multi-part file names its part's type.
            if (!sawType)
                return false;
            sawType = false;
            header->parts.push_back(ExrPart{});
            // Not the end: the byte begins the next header's first name.
            std::string rest;
            if (!in.text(&rest, longest))
                return false;
            name = std::string(1, c) + rest;
        }
        ExrPart& part = header->parts.back();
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
            int64_t at = 0;
            std::vector<ExrChannel> channels;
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
                // Type, linear flag and 3 reserved bytes, x and y sampling.
                ExrChannel channel;
                channel.type = Int32At(value.data() + at);
                channel.xSampling = Int32At(value.data() + at + 8);
                channel.ySampling = Int32At(value.data() + at + 12);
                if (channel.type < 0 || channel.type > 2 || channel.xSampling < 1 || channel.ySampling < 1)
                    return false;
                channels.push_back(channel);
                at += 16;
            }
            if (at != valueSize)
                return false;
            if (name == "channels")
                part.channels = std::move(channels);
            continue;
        }
        if (type == "preview")
        {
            uint8_t sides[8];
            if (valueSize < 8 || !in.bytes(sides, 8))
                return false;
            // Four bytes a pixel. Both sides are below 2^32: their product
            // fits in 64 bits, and the size is divided rather than it multiplied.
            const uint64_t w = uint32_t(Int32At(sides)), h = uint32_t(Int32At(sides + 4));
            const int64_t pixelBytes = valueSize - 8;
            if (pixelBytes % 4 != 0 || w * h != uint64_t(pixelBytes / 4) || !in.skip(pixelBytes))
                return false;
            continue;
        }
        if (name == "dataWindow" && type == "box2i")
        {
            uint8_t box[16];
            if (!in.bytes(box, 16))
                return false;
            part.width = int64_t(Int32At(box + 8)) - Int32At(box) + 1;
            part.height = int64_t(Int32At(box + 12)) - Int32At(box + 4) + 1;
            part.sawWindow = true;
            continue;
        }
        if (name == "compression" && type == "compression")
        {
            uint8_t c = 0;
            if (!in.bytes(&c, 1))
                return false;
            part.compression = c;
            continue;
        }
        if (name == "tiles" && type == "tiledesc")
        {
            uint8_t tiles[9];
            part.tilesAt = size - in.left();
            if (!in.bytes(tiles, 9))
                return false;
            part.tileWidth = uint32_t(Int32At(tiles));
            part.tileHeight = uint32_t(Int32At(tiles + 4));
            part.levelMode = tiles[8] & 0x0F;
            part.rounding = tiles[8] >> 4;
            part.sawTiles = true;
            continue;
        }
        if (name == "chunkCount" && type == "int")
        {
            uint8_t count[4];
            if (!in.bytes(count, 4))
                return false;
            part.chunkCount = Int32At(count);
            continue;
        }
        if (name == "type" && type == "string" && multiPart)
        {
            // OpenEXR's own types are short; a longer one is none of them.
            std::string text(static_cast<size_t>(std::min<int64_t>(valueSize, 32)), '\0');
            if (!in.bytes(&text[0], int64_t(text.size())) || !in.skip(valueSize - int64_t(text.size())))
                return false;
            part.kind = valueSize <= 32 ? KindOfType(text, &part.tiled) : ExrPart::kUnknown;
            sawType = true;
            continue;
        }
        if (!in.skip(valueSize))
            return false;
    }
    if (multiPart && !sawType)
        return false;
    if (!multiPart)
    {
        // A single part: its kind is in the flags.
        ExrPart& part = header->parts.front();
        part.tiled = (flags & kExrTiledFlag) != 0;
        part.kind = (flags & kExrDeepFlag) ? ExrPart::kDeep : part.tiled ? ExrPart::kTiles : ExrPart::kScanlines;
    }
    header->dataStart = size - in.left();
    for (const ExrPart& part : header->parts)
        if (!part.sawWindow)
            return false;
    return true;
}

KitStatus CheckExrHeader(ExrHeader* header)
{
    // What OpenEXR refuses, or cannot give as RGBA, first.
    const ExrPart::Kind read = header->parts.front().kind;
    if (read != ExrPart::kScanlines && read != ExrPart::kTiles)
        return KIT_NOT_THIS_FORMAT;
    header->patches.clear();
    if (header->flags & kExrDeepFlag)
    {
        ExrHeader::Patch patch{0, {}};
        PutUint32(patch.bytes, 20000630);
        PutUint32(patch.bytes + 4, header->flags & ~kExrDeepFlag);
        header->patches.push_back(patch);
    }
    for (ExrPart& p : header->parts)
    {
        if (p.width < 1 || p.height < 1 || p.width > INT32_MAX || p.height > INT32_MAX)
            return KIT_NOT_THIS_FORMAT;
        if (p.kind == ExrPart::kUnknown && p.chunkCount < 0)
            return KIT_NOT_THIS_FORMAT;
        if (p.tiled)
            if (const KitStatus s = CheckTiles(p, &header->patches))
                return s;
    }
    // Every part's offset table, 8 bytes an entry, lies within the file.
    const int64_t most = (header->fileSize - header->dataStart) / 8;
    int64_t chunks = 0;
    for (const ExrPart& p : header->parts)
    {
        int64_t count = 0, lines = 1;
        if (p.kind == ExrPart::kUnknown)
            count = p.chunkCount;
        else if (p.tiled)
            count = TileCount(p, most);
        else if (LinesPerChunk(p.compression, &lines))
            count = (p.height + lines - 1) / lines;
        else
            return KIT_READ_ERROR;
        if (p.chunkCount > most || count > most - chunks)
            return KIT_READ_ERROR;
        chunks += count;
    }
    // The picture read: its chunks hold every channel's samples, at the
    // channel's own resolution, in no fewer bytes than its method allows.
    const ExrPart& p = header->parts.front();
    int64_t lines = 1;
    if (p.channels.empty() || !LinesPerChunk(p.compression, &lines))
        return KIT_READ_ERROR;
    // In doubles: products of 64-bit sizes.
    double fewest = 0;
    for (const ExrChannel& c : p.channels)
    {
        const double samples = double(p.width / c.xSampling) * double(p.height / c.ySampling);
        fewest += samples * (c.type == 1 ? 2 : 4) / MostUnpackedPerByte(p.compression, c.type);
    }
    return fewest <= double(header->fileSize - header->dataStart) ? KIT_OK : KIT_READ_ERROR;
}
}  // namespace imagekit
