// OpenEXR: 8-bit loads with the display gamma, float loads that keep the
// halves, data windows, tiles of every level mode, multi-part files, previews
// for thumbnails, compressions written, files refused; pixels equal to
// OpenEXR's own read in every channel type, the flattest picture of every
// compression, forged data windows, DWA chunks read only where checked; and
// broken files (a corpus the sanitizer build runs).
#include "ExrFiles.h"
#include "KitTestSupport.h"
#include "imagekit/ExrFormat.h"
#include "imagekit/FormatTable.h"

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfPreviewImage.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfTiledOutputFile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace exrfiles;
using namespace kittest;

namespace
{
// Writes width x height pixels of value(x, y) in the data window starting at (x0, y0).
void WriteExr(const std::string& path, int width, int height, Imf::RgbaChannels channels,
              const std::function<Imf::Rgba(int, int)>& value, int x0 = 0, int y0 = 0, bool preview = false,
              Imf::Compression compression = Imf::ZIP_COMPRESSION)
{
    Imf::Header header(Imath::Box2i({x0, y0}, {x0 + width - 1, y0 + height - 1}),
                       Imath::Box2i({x0, y0}, {x0 + width - 1, y0 + height - 1}));
    header.compression() = compression;
    if (preview)
    {
        Imf::PreviewImage p(64, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                p.pixel(unsigned(x), unsigned(y)) = Imf::PreviewRgba(200, 40, 10, 255);
        header.setPreviewImage(p);
    }
    Imf::RgbaOutputFile out(path.c_str(), header, channels);
    std::vector<Imf::Rgba> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = value(x, y);
    out.setFrameBuffer(pixels.data() - x0 - size_t(y0) * size_t(width), 1, size_t(width));
    out.writePixels(height);
}

// The compression code stored in the file's header.
int StoredCompression(const std::vector<uint8_t>& bytes)
{
    const size_t at = AttributeValueAt(bytes, "compression", "compression");
    return at ? bytes[at] : -1;
}

TEST(Exr, EightBitLoadsApplyTheDisplayGamma)
{
    const auto folder = TempFolder();
    const std::string rgb = (folder / "rgb.exr").string();
    const float values[] = {1.0f, 0.5f, 0.0f, 4.0f, -1.0f, std::nanf("")};
    WriteExr(rgb, 6, 2, Imf::WRITE_RGB, [&](int x, int) { return Imf::Rgba(values[x], values[x], 0.5f, 1.0f); });
    BitmapPtr b = Load(rgb);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Type, GFL_RGB);
    const uint32_t expected[] = {255, 186, 0, 255, 0, 0};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(RawSample(*b, x, 1, 0), expected[x]) << x;
    EXPECT_EQ(RawSample(*b, 0, 0, 2), 186u);

    const std::string rgba = (folder / "rgba.exr").string();
    WriteExr(rgba, 3, 3, Imf::WRITE_RGBA, [](int, int) { return Imf::Rgba(0.25f, 1.0f, 2.0f, 0.5f); });
    GflFileInformation info;
    b = Load(rgba, 0, &info);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Type, GFL_RGBA);
    EXPECT_EQ(RawSample(*b, 2, 2, 3), 186u);  // gamma on alpha too
    EXPECT_EQ(info.ComponentsPerPixel, 4);
    EXPECT_EQ(info.BitsPerComponent, 32);
    EXPECT_STREQ(info.Description, "OpenEXR");
    EXPECT_EQ(IExr::HalfToByte(half(0.5f).bits()), 186);
}

TEST(Exr, FloatLoadsKeepTheHalvesAndTheDataWindow)
{
    const std::string path = (TempFolder() / "window.exr").string();
    auto value = [](int x, int y) { return Imf::Rgba(half(0.1f * x + 0.01f), half(-0.3f * y), half(65504.0f), half(0.75f)); };
    WriteExr(path, 7, 5, Imf::WRITE_RGBA, value, 10, 20);
    BitmapPtr b = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->Width, 7);  // xMax - 9 = 16 - 9
    ASSERT_EQ(b->Height, 5);
    EXPECT_EQ(b->BitsPerComponent, 32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
        {
            const Imf::Rgba v = value(x, y);
            ASSERT_EQ(float(Sample(*b, x, y, 0)), float(v.r)) << x << "," << y;
            ASSERT_EQ(float(Sample(*b, x, y, 1)), float(v.g)) << x << "," << y;
            ASSERT_EQ(float(Sample(*b, x, y, 2)), 65504.0f);
            ASSERT_EQ(float(Sample(*b, x, y, 3)), 0.75f);
        }
}

// Writes R, G, B (and A when given a type) of the given types, value(c, x, y)
// for channel c, scanlines or tiles of 16 x 8, from (x0, y0).
using ChannelValue = std::function<double(int, int, int)>;
void WriteChannels(const std::string& path, int width, int height, const std::vector<Imf::PixelType>& types,
                   Imf::Compression compression, bool tiled, const ChannelValue& value, int x0 = 0, int y0 = 0,
                   int tileWidth = 16, int tileHeight = 8)
{
    const Imath::Box2i window({x0, y0}, {x0 + width - 1, y0 + height - 1});
    Imf::Header header(window, window);
    header.compression() = compression;
    const char* const names[4] = {"R", "G", "B", "A"};
    const size_t count = size_t(width) * size_t(height);
    std::vector<std::vector<uint32_t>> planes(types.size(), std::vector<uint32_t>(count));
    Imf::FrameBuffer fb;
    for (size_t c = 0; c < types.size(); ++c)
    {
        header.channels().insert(names[c], Imf::Channel(types[c]));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const double v = value(int(c), x, y);
                uint32_t& slot = planes[c][size_t(y) * size_t(width) + size_t(x)];
                if (types[c] == Imf::UINT)
                    slot = uint32_t(v);
                else if (types[c] == Imf::FLOAT)
                {
                    const float f = float(v);
                    std::memcpy(&slot, &f, 4);
                }
                else
                    slot = half(float(v)).bits();
            }
        // Every sample in 4 bytes; halves in the low 2 of each.
        char* corner = reinterpret_cast<char*>(planes[c].data()) - (ptrdiff_t(x0) + ptrdiff_t(y0) * width) * 4;
        fb.insert(names[c], Imf::Slice(types[c], corner, 4, 4 * size_t(width)));
    }
    if (tiled)
    {
        header.setTileDescription(Imf::TileDescription(unsigned(tileWidth), unsigned(tileHeight), Imf::ONE_LEVEL));
        Imf::TiledOutputFile out(path.c_str(), header);
        out.setFrameBuffer(fb);
        out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
    }
    else
    {
        Imf::OutputFile out(path.c_str(), header);
        out.setFrameBuffer(fb);
        out.writePixels(height);
    }
}

bool SameFloat(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Both loads give what OpenEXR's own RGBA read gives: float loads its halves,
// 8-bit loads their display values.
void ExpectOpenExrsPixels(const std::string& path, const std::string& what)
{
    Imf::RgbaInputFile in(path.c_str());
    const Imath::Box2i window = in.dataWindow();
    const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
    const int components = (in.channels() & Imf::WRITE_A) ? 4 : 3;
    std::vector<Imf::Rgba> halves(size_t(width) * size_t(height));
    in.setFrameBuffer(halves.data() - window.min.x - ptrdiff_t(window.min.y) * width, 1, size_t(width));
    in.readPixels(window.min.y, window.max.y);
    for (const bool floats : {true, false})
    {
        BitmapPtr b = Load(path, floats ? GFL_LOAD_ORIGINAL_DEPTH : 0);
        ASSERT_TRUE(b) << what;
        ASSERT_EQ(b->Width, width) << what;
        ASSERT_EQ(b->Height, height) << what;
        ASSERT_EQ(b->ComponentsPerPixel, components) << what;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Imf::Rgba& px = halves[size_t(y) * size_t(width) + size_t(x)];
                const half values[4] = {px.r, px.g, px.b, px.a};
                for (int c = 0; c < components; ++c)
                {
                    if (floats)
                        ASSERT_TRUE(SameFloat(Sample(*b, x, y, c), float(values[c])))
                            << what << " " << x << "," << y << " channel " << c << ": " << Sample(*b, x, y, c)
                            << " for " << float(values[c]);
                    else
                        ASSERT_EQ(RawSample(*b, x, y, c), IExr::HalfToByte(values[c].bits()))
                            << what << " " << x << "," << y << " channel " << c;
                }
            }
    }
}

// Luminance alone is refused; colour with luminance beside it loads its
// R, G and B (OpenEXR's RGBA read would give grey from the luminance).
TEST(Exr, LuminanceAloneIsRefusedColourBesideItLoads)
{
    const std::string path = (TempFolder() / "y.exr").string();
    auto write = [&](const std::vector<const char*>& names) {
        Imf::Header header(4, 4);
        std::vector<std::vector<half>> values;
        Imf::FrameBuffer fb;
        for (size_t c = 0; c < names.size(); ++c)
        {
            header.channels().insert(names[c], Imf::Channel(Imf::HALF));
            values.emplace_back(16, half(0.125f * float(c + 1)));
            fb.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(values.back().data()), 2, 8));
        }
        Imf::OutputFile out(path.c_str(), header);
        out.setFrameBuffer(fb);
        out.writePixels(4);
    };
    write({"Y"});
    GflBitmap* b = nullptr;
    EXPECT_EQ(LoadBitmap(path.c_str(), &b, nullptr, nullptr), GFL_ERROR_UNKNOWN_FORMAT);
    write({"BY", "RY", "Y"});
    EXPECT_EQ(LoadBitmap(path.c_str(), &b, nullptr, nullptr), GFL_ERROR_UNKNOWN_FORMAT);
    EXPECT_EQ(b, nullptr);

    write({"B", "G", "R", "Y"});
    BitmapPtr loaded = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Type, GFL_RGB);
    EXPECT_EQ(Sample(*loaded, 3, 3, 0), 0.375);  // R, the third channel
    EXPECT_EQ(Sample(*loaded, 3, 3, 1), 0.25);
    EXPECT_EQ(Sample(*loaded, 3, 3, 2), 0.125);
}

// Pictures written by OpenEXR load with the pixels its own RGBA read gives,
// whatever the channels' types (floats and unsigned ints become halves as it
// converts them: out of range to infinity), compressions, tiles and extra or
// subsampled channels.
TEST(Exr, PixelsAreOpenExrsOwnInEveryChannelType)
{
    ExpectOpenExrsPixels(DataFile("exr-pxr24-float-flat-4096x2048.exr"), "flat PXR24 floats");
    ExpectOpenExrsPixels(DataFile("exr-rgb-none-subsampled-extra-channel.exr"), "a subsampled extra channel");
    const std::string path = (TempFolder() / "types.exr").string();
    // Floats past the largest half, below the smallest, negative, not a
    // number; unsigned ints past 65504.
    const ChannelValue value = [](int c, int x, int y) {
        const double extremes[] = {1e6, -1e6, 1e-9, -0.75, std::numeric_limits<double>::quiet_NaN(), 65504, 70000};
        if ((x + y) % 5 == 0)
            return extremes[(x + 3 * y + c) % 7];
        return c == 1 ? double((x * 37 + y * 101) % 90000) : 0.013 * x - 0.021 * y + 0.5 * c;
    };
    const std::vector<Imf::PixelType> types = {Imf::FLOAT, Imf::UINT, Imf::HALF, Imf::FLOAT};
    const struct
    {
        const char* what;
        Imf::Compression compression;
        bool tiled;
    } cases[] = {
        {"none", Imf::NO_COMPRESSION, false}, {"ZIP", Imf::ZIP_COMPRESSION, false},
        {"PIZ", Imf::PIZ_COMPRESSION, false}, {"PXR24", Imf::PXR24_COMPRESSION, false},
        {"B44A", Imf::B44A_COMPRESSION, false}, {"RLE tiles", Imf::RLE_COMPRESSION, true},
        {"ZIPS tiles", Imf::ZIPS_COMPRESSION, true},
        // R and B in DCT blocks, G deflated as it is, A in runs.
        {"DWAA", Imf::DWAA_COMPRESSION, false}, {"DWAB tiles", Imf::DWAB_COMPRESSION, true},
    };
    for (const auto& c : cases)
    {
        WriteChannels(path, 45, 37, types, c.compression, c.tiled, value, -3, 7);
        ExpectOpenExrsPixels(path, c.what);
    }
    WriteChannels(path, 45, 37, {Imf::UINT, Imf::FLOAT, Imf::HALF}, Imf::PIZ_COMPRESSION, true, value);
    ExpectOpenExrsPixels(path, "RGB tiles");
}

// The flattest picture of each compression and channel type (zeros
// everywhere, as OpenEXR writes them) loads: what a file can hold is bounded
// above what every method reaches. Its ratio is printed.
TEST(Exr, FlattestPicturesOfEveryCompressionLoad)
{
    const std::string path = (TempFolder() / "flat.exr").string();
    const int width = 2048, height = 1024;
    const char* const typeNames[3] = {"uint", "half", "float"};
    for (int compression = Imf::NO_COMPRESSION; compression <= Imf::DWAB_COMPRESSION; ++compression)
        for (int type = 0; type < 3; ++type)
        {
            Imf::Header header(width, height);
            header.compression() = Imf::Compression(compression);
            // One row that every row reads.
            std::vector<uint32_t> row(width, 0);
            Imf::FrameBuffer fb;
            for (const char* name : {"R", "G", "B"})
            {
                header.channels().insert(name, Imf::Channel(Imf::PixelType(type)));
                fb.insert(name, Imf::Slice(Imf::PixelType(type), reinterpret_cast<char*>(row.data()), 4, 0));
            }
            {
                Imf::OutputFile out(path.c_str(), header);
                out.setFrameBuffer(fb);
                out.writePixels(height);
            }
            const double samples = double(width) * height * 3 * (type == Imf::HALF ? 2 : 4);
            std::printf("compression %d %s: %.1f to 1\n", compression, typeNames[type],
                        samples / double(ReadFile(path).size()));
            BitmapPtr b = Load(path);
            ASSERT_TRUE(b) << compression << " " << typeNames[type];
            EXPECT_EQ(RawSample(*b, width - 1, height - 1, 2), 0u) << compression << " " << typeNames[type];
        }
}

// Data windows forged wider than the data (by a column, three times),
// narrower (by a column) or of one column, in every compression, of
// scanlines and tiles: the chunks unpack short of the window, or hold more
// than it asks for, and the picture is refused, no pixel made up.
TEST(Exr, WindowsOtherThanTheDataAreRefused)
{
    const std::string good = (TempFolder() / "good.exr").string(), path = (TempFolder() / "forged.exr").string();
    const ChannelValue value = [](int c, int x, int y) { return double((x * 7 + y * 13 + c * 5) % 17) / 8; };
    for (int compression = Imf::NO_COMPRESSION; compression <= Imf::DWAB_COMPRESSION; ++compression)
        for (const bool tiled : {false, true})
        {
            WriteChannels(good, 64, 40, {Imf::HALF, Imf::FLOAT, Imf::UINT, Imf::HALF}, Imf::Compression(compression),
                          tiled, value);
            ASSERT_TRUE(Load(good)) << compression << " " << tiled;
            const std::vector<uint8_t> bytes = ReadFile(good);
            const size_t at = AttributeValueAt(bytes, "dataWindow", "box2i");
            ASSERT_GT(at, 0u);
            for (const uint32_t maxX : {0u, 62u, 64u, 191u})
            {
                // A PXR24 chunk with floats narrower than its data inflates
                // within its unpacked size, which the C library allows.
                if (compression == Imf::PXR24_COMPRESSION && maxX == 62)
                    continue;
                std::vector<uint8_t> forged = bytes;
                PutInt32(forged, at + 8, maxX);
                WriteFile(path, forged);
                GflBitmap* b = nullptr;
                EXPECT_EQ(LoadBitmap(path.c_str(), &b, nullptr, nullptr), GFL_ERROR_FILE_READ)
                    << compression << " " << tiled << " " << maxX;
                EXPECT_EQ(LoadThumbnail(path.c_str(), 16, 16, &b, nullptr, nullptr), GFL_ERROR_FILE_READ)
                    << compression << " " << tiled << " " << maxX;
                EXPECT_EQ(b, nullptr);
            }
        }
}

// A single-part file's chunks as its offset table places them: the table's
// place, and each chunk's leader (its line, or its tile's coordinates and
// level) and data.
struct Chunks
{
    size_t tableAt = 0;
    std::vector<std::vector<uint8_t>> leaders, data;

    // Chunk i as the file holds it: its leader, its data's size, its data.
    std::vector<uint8_t> Whole(size_t i) const
    {
        std::vector<uint8_t> out = leaders[i];
        for (int b = 0; b < 4; ++b)
            out.push_back(uint8_t(data[i].size() >> (8 * b)));
        out.insert(out.end(), data[i].begin(), data[i].end());
        return out;
    }
};

Chunks ReadChunks(const std::vector<uint8_t>& bytes, int count, bool tiled)
{
    Chunks chunks;
    // The header: attributes (name, type, 32-bit size, value) up to an empty name.
    size_t at = 8;
    while (bytes.at(at) != 0)
    {
        at = size_t(std::find(bytes.begin() + std::ptrdiff_t(at), bytes.end(), 0) - bytes.begin()) + 1;
        at = size_t(std::find(bytes.begin() + std::ptrdiff_t(at), bytes.end(), 0) - bytes.begin()) + 1;
        at += 4 + (bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | size_t(bytes.at(at + 3)) << 24);
    }
    chunks.tableAt = at + 1;
    const size_t leader = tiled ? 16 : 4;
    for (int i = 0; i < count; ++i)
    {
        size_t chunk = 0;
        for (int b = 7; b >= 0; --b)
            chunk = chunk << 8 | bytes.at(chunks.tableAt + 8 * size_t(i) + size_t(b));
        const auto begin = bytes.begin() + std::ptrdiff_t(chunk);
        const size_t size = bytes.at(chunk + leader) | bytes.at(chunk + leader + 1) << 8 |
                            bytes.at(chunk + leader + 2) << 16 | size_t(bytes.at(chunk + leader + 3)) << 24;
        chunks.leaders.emplace_back(begin, begin + std::ptrdiff_t(leader));
        chunks.data.emplace_back(begin + std::ptrdiff_t(leader) + 4, begin + std::ptrdiff_t(leader + 4 + size));
    }
    return chunks;
}

// OpenEXR's C++ library, which decodes DWA, reads a scan-line file's chunks
// one after the other without its offset table: a chunk the table does not
// point to (another picture's, here, where the second chunk should be) is
// never decoded, the load refused.
TEST(Exr, DwaChunksAreReadOnlyWhereChecked)
{
    const std::string path = (TempFolder() / "dwa.exr").string(), other = (TempFolder() / "other.exr").string();
    const ChannelValue value = [](int c, int x, int y) { return double((x * 7 + y * 13 + c * 5) % 17) / 8; };
    WriteChannels(path, 64, 96, {Imf::HALF, Imf::HALF, Imf::HALF}, Imf::DWAA_COMPRESSION, false, value);
    WriteChannels(other, 64, 96, {Imf::HALF, Imf::HALF, Imf::HALF}, Imf::DWAA_COMPRESSION, false,
                  [](int c, int x, int y) { return double((x + y + c) % 5); });
    ExpectOpenExrsPixels(path, "as written");
    const Chunks own = ReadChunks(ReadFile(path), 3, false), theirs = ReadChunks(ReadFile(other), 3, false);
    const size_t tableAt = own.tableAt;
    const std::vector<std::vector<uint8_t>> chunks = {own.Whole(0), own.Whole(1), own.Whole(2)};
    const std::vector<std::vector<uint8_t>> others = {theirs.Whole(0), theirs.Whole(1), theirs.Whole(2)};
    // The first and third chunks, the other picture's second between them,
    // this picture's second at the end.
    std::vector<uint8_t> bytes = ReadFile(path);
    bytes.resize(tableAt + 24);
    uint64_t offsets[3];
    for (const std::vector<uint8_t>* c : {&chunks[0], &others[1], &chunks[2], &chunks[1]})
    {
        const uint64_t at = bytes.size();
        offsets[c == &chunks[0] ? 0 : c == &chunks[2] ? 2 : 1] = at;
        bytes.insert(bytes.end(), c->begin(), c->end());
    }
    for (size_t i = 0; i < 3; ++i)
        for (size_t b = 0; b < 8; ++b)
            bytes[tableAt + 8 * i + b] = uint8_t(offsets[i] >> (8 * b));
    WriteFile(path, bytes);
    GflBitmap* b = nullptr;
    EXPECT_EQ(LoadBitmap(path.c_str(), &b, nullptr, nullptr), GFL_ERROR_FILE_READ);
    EXPECT_EQ(b, nullptr);
}

// Rewrites the single-part file with each chunk's data what `change` makes of it.
void RewriteChunks(const std::string& path, int count, bool tiled,
                   const std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>& change)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    Chunks chunks = ReadChunks(bytes, count, tiled);
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + std::ptrdiff_t(chunks.tableAt + 8 * size_t(count)));
    for (size_t i = 0; i < size_t(count); ++i)
    {
        const uint64_t at = out.size();
        for (size_t b = 0; b < 8; ++b)
            out[chunks.tableAt + 8 * i + b] = uint8_t(at >> (8 * b));
        chunks.data[i] = change(chunks.data[i]);
        const std::vector<uint8_t> chunk = chunks.Whole(i);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    WriteFile(path, out);
}

// A DWA chunk with a rule for a channel name suffix of `length` characters
// (one no channel has) after its others.
std::vector<uint8_t> WithLongRule(const std::vector<uint8_t>& chunk, size_t length)
{
    const size_t rulesAt = 88, rulesSize = size_t(chunk.at(rulesAt) | chunk.at(rulesAt + 1) << 8);
    std::vector<uint8_t> rule(length, 'x');
    rule.insert(rule.end(), {0, 0, uint8_t(Imf::HALF)});
    std::vector<uint8_t> out = chunk;
    out.insert(out.begin() + std::ptrdiff_t(rulesAt + rulesSize), rule.begin(), rule.end());
    out[rulesAt] = uint8_t((rulesSize + rule.size()) & 0xff);
    out[rulesAt + 1] = uint8_t((rulesSize + rule.size()) >> 8);
    return out;
}

// OpenEXR's DWA decoder reads a rule's name to its end only up to 255
// characters; past them it takes the name's next bytes as the rule's fields,
// and the data that follow from elsewhere. Chunks whose rules it could read
// otherwise than the kit's check are refused: the check would vouch for
// other data than OpenEXR decodes, which (as in the file found) leaves
// samples it never wrote. A name of 255 characters is read alike by both.
TEST(Exr, DwaRulesOpenExrReadsOtherwiseAreRefused)
{
    const std::string found = DataFile("broken-pictures") + "/exr-dwaa-rule-suffix-256-leftover-heap.exr";
    const std::string path = (TempFolder() / "rules.exr").string();
    auto expectRefused = [](const std::string& file, const char* what) {
        GflBitmap* b = nullptr;
        EXPECT_EQ(LoadBitmap(file.c_str(), &b, nullptr, nullptr), GFL_ERROR_FILE_READ) << what;
        EXPECT_EQ(LoadThumbnail(file.c_str(), 32, 32, &b, nullptr, nullptr), GFL_ERROR_FILE_READ) << what;
        EXPECT_EQ(b, nullptr) << what;
    };
    expectRefused(found, "the file found");

    // Its 32 lines of A, B, G and R as a DWAB file's one chunk and as each
    // tile of a DWAA file.
    const std::vector<uint8_t> foundChunk = ReadChunks(ReadFile(found), 2, false).data[0];
    auto take = [&](const std::vector<uint8_t>&) { return foundChunk; };
    const ChannelValue value = [](int c, int x, int y) { return double((x * 7 + y * 13 + c * 5) % 17) / 8; };
    const std::vector<Imf::PixelType> halves(4, Imf::HALF);
    WriteChannels(path, 256, 32, halves, Imf::DWAB_COMPRESSION, false, value);
    RewriteChunks(path, 1, false, take);
    expectRefused(path, "DWAB lines");
    WriteChannels(path, 256, 64, halves, Imf::DWAA_COMPRESSION, true, value, 0, 0, 256, 32);
    RewriteChunks(path, 2, true, take);
    expectRefused(path, "DWAA tiles");

    // OpenEXR's own chunks given a rule of the longest name both read alike,
    // and one a character longer.
    const struct
    {
        const char* what;
        Imf::Compression compression;
        bool tiled;
        int chunks;
    } files[] = {{"DWAA lines", Imf::DWAA_COMPRESSION, false, 2},
                 {"DWAB lines", Imf::DWAB_COMPRESSION, false, 1},
                 {"DWAA tiles", Imf::DWAA_COMPRESSION, true, 4}};
    for (const auto& f : files)
        for (const size_t length : {size_t(255), size_t(256)})
        {
            WriteChannels(path, 64, 64, halves, f.compression, f.tiled, value, 0, 0, 32, 32);
            RewriteChunks(path, f.chunks, f.tiled, [&](const std::vector<uint8_t>& c) { return WithLongRule(c, length); });
            const std::string what = std::string(f.what) + ", a name of " + std::to_string(length);
            if (length == 255)
                ExpectOpenExrsPixels(path, what);
            else
                expectRefused(path, what.c_str());
        }
}

// Float loads of level 0 equal the halves OpenEXR wrote, whatever the tiles
// and levels; tiles larger than the data window (as written, or forged to
// the largest size a tile description takes) change nothing.
TEST(Exr, TiledFilesLoadPixelExact)
{
    const std::string path = (TempFolder() / "tiled.exr").string();
    const struct
    {
        const char* what;
        int width, height, tileWidth, tileHeight;
        Imf::LevelMode mode;
        Imf::LevelRoundingMode rounding;
        int x0, y0;
        bool forgedTiles;
    } cases[] = {
        {"one level", 37, 21, 16, 8, Imf::ONE_LEVEL, Imf::ROUND_DOWN, 3, 5, false},
        {"mip-map rounded down", 37, 21, 8, 8, Imf::MIPMAP_LEVELS, Imf::ROUND_DOWN, 0, 0, false},
        {"mip-map rounded up", 37, 21, 8, 4, Imf::MIPMAP_LEVELS, Imf::ROUND_UP, 0, 0, false},
        {"rip-map rounded down", 37, 21, 4, 16, Imf::RIPMAP_LEVELS, Imf::ROUND_DOWN, 0, 0, false},
        {"rip-map rounded up", 37, 21, 5, 3, Imf::RIPMAP_LEVELS, Imf::ROUND_UP, -4, 9, false},
        {"tiles larger than the window", 10, 7, 64, 64, Imf::ONE_LEVEL, Imf::ROUND_DOWN, 0, 0, false},
        {"mip-map of tiles larger than the window", 10, 7, 64, 64, Imf::MIPMAP_LEVELS, Imf::ROUND_UP, 0, 0, false},
        {"rip-map of tiles wider than the window", 37, 21, 100, 4, Imf::RIPMAP_LEVELS, Imf::ROUND_DOWN, 0, 0,
         false},
        {"forged tile size", 24, 16, 64, 64, Imf::ONE_LEVEL, Imf::ROUND_DOWN, 0, 0, true},
        {"forged tile size of a rip-map", 24, 16, 32, 16, Imf::RIPMAP_LEVELS, Imf::ROUND_UP, 0, 0, true},
    };
    for (const auto& c : cases)
    {
        WriteTiledExr(path, c.width, c.height, c.tileWidth, c.tileHeight, c.mode, c.rounding, c.x0, c.y0);
        if (c.forgedTiles)
        {
            std::vector<uint8_t> bytes = ReadFile(path);
            const size_t at = AttributeValueAt(bytes, "tiles", "tiledesc");
            ASSERT_GT(at, 0u);
            PutInt32(bytes, at, 0x7FFFFFFF);
            PutInt32(bytes, at + 4, 0x7FFFFFFF);
            WriteFile(path, bytes);
        }
        BitmapPtr b = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
        ASSERT_TRUE(b) << c.what;
        ASSERT_EQ(b->Width, c.width) << c.what;
        ASSERT_EQ(b->Height, c.height) << c.what;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const Imf::Rgba v = TiledValue(x, y);
                const half values[4] = {v.r, v.g, v.b, v.a};
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(float(Sample(*b, x, y, k)), float(values[k])) << c.what << " " << x << "," << y;
            }
    }
}

// A multi-part file gives its first part; deep pictures, which have no
// RGBA to give, are refused, in a single part or as the first part.
TEST(Exr, MultiPartFilesGiveTheirFirstPartDeepOnesAreRefused)
{
    const std::string path = (TempFolder() / "parts.exr").string();
    WritePartsExr(path, {Part::kScanlines, Part::kTiles, Part::kDeep});
    BitmapPtr b = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->Width, kPartWidth);
    ASSERT_EQ(b->Height, kPartHeight);
    EXPECT_EQ(float(Sample(*b, 7, 5, 0)), float(TiledValue(7, 5).r));
    EXPECT_EQ(float(Sample(*b, 11, 8, 2)), float(TiledValue(11, 8).b));
    WritePartsExr(path, {Part::kTiles, Part::kScanlines});
    b = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(b);
    EXPECT_EQ(float(Sample(*b, 9, 6, 1)), float(TiledValue(9, 6).g));
    // DWA parts, decoded by OpenEXR's C++ library: their chunks begin with
    // the part's number.
    for (const std::vector<Part>& kinds :
         {std::vector<Part>{Part::kScanlines, Part::kTiles}, {Part::kTiles, Part::kScanlines}})
    {
        WritePartsExr(path, kinds, Imf::DWAA_COMPRESSION);
        ExpectOpenExrsPixels(path, kinds[0] == Part::kTiles ? "DWA tiles first" : "DWA scanlines first");
    }

    for (const std::vector<Part>& kinds : {std::vector<Part>{Part::kDeep}, {Part::kDeep, Part::kScanlines}})
    {
        WritePartsExr(path, kinds);
        GflBitmap* refused = nullptr;
        EXPECT_EQ(LoadBitmap(path.c_str(), &refused, nullptr, nullptr), GFL_ERROR_UNKNOWN_FORMAT) << kinds.size();
        EXPECT_EQ(LoadThumbnail(path.c_str(), 8, 8, &refused, nullptr, nullptr), GFL_ERROR_UNKNOWN_FORMAT);
        EXPECT_EQ(refused, nullptr);
    }
}

TEST(Exr, PreviewServesThumbnailsEvenOverDamagedPixels)
{
    const std::string path = (TempFolder() / "preview.exr").string();
    auto noise = [](int x, int y) {
        const float v = float((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) % 1000) / 1000.0f;
        return Imf::Rgba(v, 1.0f - v, v * 0.5f, 1.0f);
    };
    WriteExr(path, 640, 320, Imf::WRITE_RGBA, noise, 0, 0, true);
    std::vector<uint8_t> bytes = ReadFile(path);
    // Damage the pixel blocks (the file's second half; the header with its
    // preview takes a few kilobytes at the start).
    ASSERT_GT(bytes.size(), 100000u);
    for (size_t i = bytes.size() / 2; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    WriteFile(path, bytes);
    GflLoadParams p = LoadParams(0x6430);
    p.ColorModel = GFL_RGBA;
    GflBitmap* b = nullptr;
    GflFileInformation info;
    ASSERT_EQ(LoadThumbnail(path.c_str(), 96, 96, &b, &p, &info), GFL_NO_ERROR);
    BitmapPtr thumb(b);
    EXPECT_EQ(thumb->Width, 96);
    EXPECT_EQ(thumb->Height, 48);
    EXPECT_EQ(RawSample(*thumb, 10, 10, 0), 200u);  // the preview's colour
    EXPECT_EQ(info.Width, 640);
    EXPECT_EQ(LoadBitmap(path.c_str(), &b, nullptr, nullptr), GFL_ERROR_FILE_READ);
    EXPECT_EQ(b, nullptr);
}

TEST(Exr, SavesWriteTheirCompressionAndRoundTrip)
{
    const auto folder = TempFolder();
    BitmapPtr picture = NewPicture(GFL_RGB, 20, 10, 32);
    FillPattern(*picture, false);
    struct Case
    {
        int setting;
        int stored;
    };
    const Case cases[] = {{0, Imf::NO_COMPRESSION}, {1, Imf::RLE_COMPRESSION}, {2, Imf::ZIPS_COMPRESSION},
                          {3, Imf::ZIP_COMPRESSION}, {4, Imf::PIZ_COMPRESSION}, {5, Imf::PXR24_COMPRESSION},
                          {6, Imf::B44_COMPRESSION},  {7, Imf::B44A_COMPRESSION},
                          {9, Imf::ZIPS_COMPRESSION}, {200, Imf::ZIPS_COMPRESSION}};
    for (const Case& c : cases)
    {
        const std::string path = (folder / "out.exr").string();
        ASSERT_EQ(Save(path, *picture, "exr", -1, c.setting), GFL_NO_ERROR);
        EXPECT_EQ(StoredCompression(ReadFile(path)), c.stored) << c.setting;
        if (c.setting > 4)
            continue;  // lossless ones come back as the halves of the picture
        BitmapPtr back = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Type, GFL_RGBA);  // every file is written with alpha
        EXPECT_EQ(Sample(*back, 5, 5, 3), 1.0);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(float(Sample(*back, 13, 7, k)), float(half(float(Sample(*picture, 13, 7, k)))));
    }
    // An 8-bit grey picture saves its values on the 0..1 scale.
    BitmapPtr grey = NewPicture(GFL_GREY, 4, 4, 8);
    std::memset(grey->Data, 51, size_t(grey->BytesPerLine) * 4);
    const std::string path = (folder / "grey.exr").string();
    ASSERT_EQ(Save(path, *grey, "exr"), GFL_NO_ERROR);
    BitmapPtr back = Load(path, GFL_LOAD_ORIGINAL_DEPTH);
    ASSERT_TRUE(back);
    EXPECT_NEAR(Sample(*back, 3, 3, 1), 0.2, 0.001);

    // An output that cannot be made: a creation failure, not "not this format".
    const std::string nowhere = (folder / "missing" / "x.exr").string();
    const GflIoSource source{nowhere.c_str()};
    GflSaveContext context{};
    context.Width = 4;
    context.Height = 4;
    EXPECT_EQ(imagekit::ExrSave(&source, &context), KIT_CANNOT_CREATE);
}

// Broken files: a code or a sound record, no leak, no hang.
TEST(Exr, BrokenFiles)
{
    const auto folder = TempFolder();
    const std::string seedPath = (folder / "seed.exr").string();
    WriteExr(seedPath, 24, 16, Imf::WRITE_RGBA, [](int x, int y) { return Imf::Rgba(0.1f * x, 0.05f * y, 0.3f, 1.0f); },
             0, 0, true);
    const std::vector<uint8_t> seed = ReadFile(seedPath);
    const std::string path = (folder / "case.exr").string();
    int variant = 0;
    auto exercise = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
        WriteFile(path, bytes);
        for (const bool thumbnail : {false, true})
        {
            GflLoadParams p = LoadParams(variant % 2 ? GFL_LOAD_ORIGINAL_DEPTH : 0x6430);
            p.ColorModel = GFL_RGBA;
            GflBitmap* b = nullptr;
            const GflError e = thumbnail ? LoadThumbnail(path.c_str(), 16, 16, &b, &p, nullptr)
                                         : LoadBitmap(path.c_str(), &b, &p, nullptr);
            if (e != GFL_NO_ERROR)
            {
                ASSERT_EQ(b, nullptr) << what;
                continue;
            }
            ASSERT_EQ(imagekit::CheckBitmap(b), GFL_NO_ERROR) << what;
            FreeBitmap(b);
        }
        ++variant;
    };
    for (size_t k = 0; k < 40; ++k)
    {
        const size_t length = seed.size() * k / 40;
        exercise(std::vector<uint8_t>(seed.begin(), seed.begin() + std::ptrdiff_t(length)), "cut " + std::to_string(length));
    }
    // A flip may forge a window millions of pixels wide that still decodes (a
    // legitimately huge picture, slow to build); this seed's flips stay small.
    std::mt19937 random(32);
    for (int round = 0; round < 80; ++round)
    {
        std::vector<uint8_t> bytes = seed;
        const size_t span = round % 2 ? bytes.size() : std::min<size_t>(bytes.size(), 400);
        for (int i = 0; i < 1 + round % 3; ++i)
            bytes[random() % span] ^= uint8_t(1u << (random() % 8));
        exercise(bytes, "flip " + std::to_string(round));
    }
    // Data windows: inverted, huge, at the ends of the integers.
    const size_t at = AttributeValueAt(seed, "dataWindow", "box2i");
    ASSERT_GT(at, 0u);
    const int32_t windows[][4] = {{0, 0, -5, 15},        {10, 10, 0, 0},        {0, 0, 2147483646, 15},
                                  {0, 0, 23, 2147483646}, {-2147483647, 0, 2147483646, 0},
                                  {0, 0, 100000, 100000}, {0, -2147483647, 23, 2147483646}};
    for (const auto& w : windows)
    {
        std::vector<uint8_t> bytes = seed;
        std::memcpy(bytes.data() + at, w, 16);
        exercise(bytes, "window " + std::to_string(w[2]) + "," + std::to_string(w[3]));
    }
    // A DWA file of every kind of channel, whose chunks are checked before
    // OpenEXR's C++ decoder takes them: cut and flipped.
    WriteChannels(seedPath, 40, 40, {Imf::FLOAT, Imf::UINT, Imf::HALF, Imf::HALF}, Imf::DWAA_COMPRESSION, false,
                  [](int c, int x, int y) { return double((x * 5 + y * 3 + c) % 11) / 4; });
    const std::vector<uint8_t> dwa = ReadFile(seedPath);
    for (size_t k = 0; k < 40; ++k)
    {
        const size_t length = dwa.size() * k / 40;
        exercise(std::vector<uint8_t>(dwa.begin(), dwa.begin() + std::ptrdiff_t(length)),
                 "DWA cut " + std::to_string(length));
    }
    for (int round = 0; round < 120; ++round)
    {
        std::vector<uint8_t> bytes = dwa;
        for (int i = 0; i < 1 + round % 3; ++i)
            bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
        exercise(bytes, "DWA flip " + std::to_string(round));
    }
}
}  // namespace
