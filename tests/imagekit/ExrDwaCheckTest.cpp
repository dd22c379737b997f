// DWA chunks as OpenEXR writes them pass the check; a window one sample
// wider or taller than a chunk of each kind of channel, and each part of a
// chunk forged to unpack to other than its channels, fail it. OpenEXR's C++
// decoder takes some of these as they are: given an AC part a block short, a
// DC count a block short or unknown channels' data cut short, it decodes
// values it never wrote.
#include "TestFiles.h"
#include "imagekit/ExrDwaCheck.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfHuf.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/openexr.h>
#include <Imath/half.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using imagekit::ExrDwaCheck;
using namespace testfiles;

namespace
{
struct Channel
{
    const char* name;
    Imf::PixelType type;
    int xSampling = 1, ySampling = 1;
};

struct Chunk
{
    std::vector<uint8_t> bytes;
    std::vector<ExrDwaCheck::Channel> channels;  // as OpenEXR's C library gives them
    uint64_t unpacked = 0;
};

// The first chunk (32 lines) of a DWAA file of the channels, width x 32
// samples of a pattern.
Chunk FirstChunk(const std::string& path, int width, const std::vector<Channel>& channels)
{
    const int height = 32;
    Imf::Header header(width, height);
    header.compression() = Imf::DWAA_COMPRESSION;
    // Every sample in 4 bytes, halves in the low 2.
    std::vector<std::vector<uint32_t>> planes;
    Imf::FrameBuffer fb;
    for (const Channel& c : channels)
    {
        header.channels().insert(c.name, Imf::Channel(c.type, c.xSampling, c.ySampling));
        planes.emplace_back(size_t(width) * height);
        for (size_t i = 0; i < planes.back().size(); ++i)
        {
            const float v = float((i * 7 + i / size_t(width) * 13) % 17) / 8;
            uint32_t& sample = planes.back()[i];
            if (c.type == Imf::HALF)
                sample = half(v).bits();
            else if (c.type == Imf::FLOAT)
                std::memcpy(&sample, &v, 4);
            else
                sample = uint32_t(v * 1000);
        }
        fb.insert(c.name, Imf::Slice(c.type, reinterpret_cast<char*>(planes.back().data()), 4 * c.xSampling,
                                     4 * size_t(width) * size_t(c.ySampling), c.xSampling, c.ySampling));
    }
    {
        Imf::OutputFile out(path.c_str(), header);
        out.setFrameBuffer(fb);
        out.writePixels(height);
    }
    Chunk chunk;
    exr_context_t file = nullptr;
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    exr_chunk_info_t info;
    exr_decode_pipeline_t pipeline = EXR_DECODE_PIPELINE_INITIALIZER;
    EXPECT_EQ(exr_start_read(&file, path.c_str(), &init), EXR_ERR_SUCCESS);
    EXPECT_EQ(exr_read_scanline_chunk_info(file, 0, 0, &info), EXR_ERR_SUCCESS);
    chunk.bytes.resize(info.packed_size);
    chunk.unpacked = info.unpacked_size;
    EXPECT_EQ(exr_read_chunk(file, 0, &info, chunk.bytes.data()), EXR_ERR_SUCCESS);
    EXPECT_EQ(exr_decoding_initialize(file, 0, &info, &pipeline), EXR_ERR_SUCCESS);
    for (int i = 0; i < pipeline.channel_count; ++i)
    {
        const exr_coding_channel_info_t& c = pipeline.channels[i];
        chunk.channels.push_back({c.channel_name, int(c.data_type), c.width, c.height});
    }
    exr_decoding_destroy(file, &pipeline);
    exr_finish(&file);
    return chunk;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out(compressBound(uLong(bytes.size())));
    uLongf size = uLongf(out.size());
    EXPECT_EQ(compress(out.data(), &size, bytes.data(), uLong(bytes.size())), Z_OK);
    out.resize(size);
    return out;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& bytes, uint64_t size)
{
    std::vector<uint8_t> out(size);
    uLongf got = uLongf(size);
    EXPECT_EQ(uncompress(out.data(), &got, bytes.data(), uLong(bytes.size())), Z_OK);
    return out;
}

// A DWA chunk in its parts: the eleven sizes, the rules (with their own
// size), then the deflated unknown channels, the AC and DC values of the DCT
// blocks and the deflated runs.
struct Parts
{
    enum
    {
        kVersion,
        kUnknownUnpacked,
        kUnknownPacked,
        kAcPacked,
        kDcPacked,
        kRlePacked,
        kRleUnpacked,
        kRleRaw,
        kAcCount,
        kDcCount,
        kAcMethod,
    };
    uint64_t sizes[11];
    std::vector<uint8_t> rules, unknown, ac, dc, rle;

    explicit Parts(const std::vector<uint8_t>& chunk)
    {
        for (int i = 0; i < 11; ++i)
        {
            sizes[i] = 0;
            for (int b = 7; b >= 0; --b)
                sizes[i] = sizes[i] << 8 | chunk[size_t(8 * i + b)];
        }
        auto at = chunk.begin() + 88;
        const size_t rulesSize = size_t(at[0] | at[1] << 8);
        for (std::vector<uint8_t>* part : {&rules, &unknown, &ac, &dc, &rle})
        {
            const uint64_t n = part == &rules ? rulesSize
                               : part == &unknown ? sizes[kUnknownPacked]
                               : part == &ac      ? sizes[kAcPacked]
                               : part == &dc      ? sizes[kDcPacked]
                                                  : sizes[kRlePacked];
            part->assign(at, at + std::ptrdiff_t(n));
            at += std::ptrdiff_t(n);
        }
        EXPECT_TRUE(at == chunk.end());
    }

    std::vector<uint8_t> Join() const
    {
        std::vector<uint8_t> out;
        for (const uint64_t s : sizes)
            for (int b = 0; b < 8; ++b)
                out.push_back(uint8_t(s >> (8 * b)));
        for (const std::vector<uint8_t>* part : {&rules, &unknown, &ac, &dc, &rle})
            out.insert(out.end(), part->begin(), part->end());
        return out;
    }

    std::vector<uint16_t> AcValues() const
    {
        std::vector<uint16_t> values(sizes[kAcCount]);
        Imf::hufUncompress(reinterpret_cast<const char*>(ac.data()), int(ac.size()), values.data(),
                           int(values.size()));
        return values;
    }
    void SetAcValues(const std::vector<uint16_t>& values)
    {
        std::vector<char> packed(2 * values.size() + 65536);
        const int n = Imf::hufCompress(values.data(), int(values.size()), packed.data());
        ac.assign(packed.begin(), packed.begin() + n);
        sizes[kAcPacked] = ac.size();
        sizes[kAcCount] = values.size();
    }
    void SetPart(std::vector<uint8_t>* part, int size, std::vector<uint8_t> bytes)
    {
        *part = std::move(bytes);
        sizes[size] = part->size();
    }
    // A rule before the others or after them.
    void AddRule(const char* suffix, int flags, Imf::PixelType type, bool first)
    {
        std::vector<uint8_t> rule(suffix, suffix + std::strlen(suffix) + 1);
        rule.push_back(uint8_t(flags));
        rule.push_back(uint8_t(type));
        rules.insert(first ? rules.begin() + 2 : rules.end(), rule.begin(), rule.end());
        rules[0] = uint8_t(rules.size());
        rules[1] = uint8_t(rules.size() >> 8);
    }
};

// Where the values of the last DCT block begin: each block ends at an
// end-of-block value (0xff00) or its 63rd coefficient.
size_t LastBlockAt(const std::vector<uint16_t>& values)
{
    size_t at = 0, last = 0;
    while (at < values.size())
    {
        last = at;
        for (int coefficient = 1; coefficient < 64 && at < values.size();)
        {
            const uint16_t v = values[at++];
            coefficient = v == 0xff00 ? 64 : (v >> 8) == 0xff ? coefficient + (v & 0xff) : coefficient + 1;
        }
    }
    return last;
}
}  // namespace

// Every kind of channel and sampling, widths that cut the last DCT block or
// fill it: OpenEXR's own chunks pass.
TEST(ExrDwaCheck, ChunksAsOpenExrWritesThemPass)
{
    const std::string path = (TempFolder() / "dwa.exr").string();
    const std::vector<std::vector<Channel>> sets = {
        {{"B", Imf::HALF}, {"G", Imf::HALF}, {"R", Imf::HALF}},
        {{"A", Imf::HALF}, {"B", Imf::FLOAT}, {"G", Imf::HALF}, {"R", Imf::HALF}, {"Z", Imf::FLOAT}, {"id", Imf::UINT}},
        {{"Y", Imf::HALF, 2, 1},
         {"layer.R", Imf::HALF, 2, 2},
         {"layer.G", Imf::HALF, 2, 2},
         {"layer.B", Imf::FLOAT, 2, 2},
         {"layer.A", Imf::FLOAT, 1, 2},
         {"depth.Z", Imf::UINT, 2, 2}},
    };
    for (const int width : {38, 64})
        for (size_t s = 0; s < sets.size(); ++s)
        {
            const Chunk chunk = FirstChunk(path, width, sets[s]);
            ASSERT_LT(chunk.bytes.size(), chunk.unpacked) << s;  // packed, not stored as it is
            ExrDwaCheck check;
            EXPECT_TRUE(check.Check(chunk.bytes.data(), chunk.bytes.size(), chunk.channels)) << width << " " << s;
        }
}

// A chunk of channels in DCT blocks (Y), deflated as they are (Z) or in runs
// (A) read for a window a column wider, or a line taller, than its own.
TEST(ExrDwaCheck, WindowsLargerThanTheChunkFail)
{
    const std::string path = (TempFolder() / "dwa.exr").string();
    for (const char* name : {"Y", "Z", "A"})
    {
        const Chunk chunk = FirstChunk(path, 64, {{name, Imf::HALF}});
        ASSERT_LT(chunk.bytes.size(), chunk.unpacked) << name;
        ExrDwaCheck check;
        EXPECT_TRUE(check.Check(chunk.bytes.data(), chunk.bytes.size(), chunk.channels)) << name;
        for (const auto& [wider, taller] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{128, 0}})
        {
            std::vector<ExrDwaCheck::Channel> forged = chunk.channels;
            forged[0].width += wider;
            forged[0].height += taller;
            EXPECT_FALSE(check.Check(chunk.bytes.data(), chunk.bytes.size(), forged))
                << name << " " << wider << " " << taller;
        }
    }
}

// Each part of a chunk of every kind of channel forged to unpack to other
// than the channels ask for, or its rules made ones the check cannot follow;
// AC values deflated instead of Huffman-coded pass.
TEST(ExrDwaCheck, PartsUnpackingToOtherThanTheChannelsFail)
{
    const std::string path = (TempFolder() / "dwa.exr").string();
    const Chunk chunk = FirstChunk(path, 40, {{"A", Imf::HALF}, {"B", Imf::HALF}, {"G", Imf::HALF},
                                              {"R", Imf::HALF}, {"Z", Imf::FLOAT}});
    const struct
    {
        const char* what;
        std::function<void(Parts&)> forge;
        bool passes;
    } cases[] = {
        {"as written", [](Parts&) {}, true},
        {"AC values deflated", [](Parts& p) {
             std::vector<uint8_t> bytes;
             for (const uint16_t v : p.AcValues())
                 bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
             p.SetPart(&p.ac, Parts::kAcPacked, Deflate(bytes));
             p.sizes[Parts::kAcMethod] = 1;
         }, true},
        {"AC values a block short", [](Parts& p) {
             std::vector<uint16_t> values = p.AcValues();
             values.resize(LastBlockAt(values));
             p.SetAcValues(values);
         }, false},
        {"AC values a block more", [](Parts& p) {
             std::vector<uint16_t> values = p.AcValues();
             values.push_back(0xff00);
             p.SetAcValues(values);
         }, false},
        {"AC count past the values", [](Parts& p) { ++p.sizes[Parts::kAcCount]; }, false},
        {"DC count a block short", [](Parts& p) { --p.sizes[Parts::kDcCount]; }, false},
        {"unknown channels 16 bytes short", [](Parts& p) {
             std::vector<uint8_t> bytes = Inflate(p.unknown, p.sizes[Parts::kUnknownUnpacked]);
             bytes.resize(bytes.size() - 16);
             p.SetPart(&p.unknown, Parts::kUnknownPacked, Deflate(bytes));
         }, false},
        {"unknown size declared a byte more", [](Parts& p) { ++p.sizes[Parts::kUnknownUnpacked]; }, false},
        {"runs deflated a byte short", [](Parts& p) {
             std::vector<uint8_t> bytes = Inflate(p.rle, p.sizes[Parts::kRleUnpacked]);
             bytes.pop_back();
             p.SetPart(&p.rle, Parts::kRlePacked, Deflate(bytes));
         }, false},
        {"runs a run short", [](Parts& p) {
             std::vector<uint8_t> bytes = Inflate(p.rle, p.sizes[Parts::kRleUnpacked]);
             bytes.resize(bytes.size() - 2);
             p.SetPart(&p.rle, Parts::kRlePacked, Deflate(bytes));
             p.sizes[Parts::kRleUnpacked] = bytes.size();
         }, false},
        {"runs giving a byte more", [](Parts& p) { ++p.sizes[Parts::kRleRaw]; }, false},
        {"a byte after the runs' stream", [](Parts& p) {
             p.rle.push_back(0);
             ++p.sizes[Parts::kRlePacked];
         }, false},
        {"a byte after the parts", [](Parts& p) { p.rle.push_back(0); }, false},
        {"version 1", [](Parts& p) { p.sizes[Parts::kVersion] = 1; }, false},
        // Whichever rule OpenEXR takes, the sizes are those of one of them.
        {"a channel in two schemes, DCT first", [](Parts& p) { p.AddRule("A", 1 << 2, Imf::HALF, true); }, false},
        {"a channel in two schemes, DCT last", [](Parts& p) { p.AddRule("A", 1 << 2, Imf::HALF, false); }, false},
        {"two channels in one colour place", [](Parts& p) {
             // G's rule given R's place.
             const uint8_t g[] = {'G', 0};
             const auto at = std::search(p.rules.begin() + 2, p.rules.end(), g, g + 2);
             ASSERT_TRUE(at != p.rules.end());
             at[2] = uint8_t((at[2] & 0x0f) | 1 << 4);
         }, false},
        {"a rule of any case", [](Parts& p) { p.rules[4] |= 1; }, false},
        // OpenEXR reads a name's first 256 characters, then the rule's fields.
        {"a rule named in 255 characters", [](Parts& p) {
             p.AddRule(std::string(255, 'x').c_str(), 0, Imf::HALF, false);
         }, true},
        {"a rule named in 256 characters", [](Parts& p) {
             p.AddRule(std::string(256, 'x').c_str(), 0, Imf::HALF, false);
         }, false},
    };
    for (const auto& c : cases)
    {
        Parts parts(chunk.bytes);
        c.forge(parts);
        const std::vector<uint8_t> bytes = parts.Join();
        ExrDwaCheck check;
        EXPECT_EQ(check.Check(bytes.data(), bytes.size(), chunk.channels), c.passes) << c.what;
    }
}
