// OpenEXR files for the kit's tests: tiled pictures of every level mode
// written by OpenEXR itself, and where a header attribute's value lies, for
// forging it.
#pragma once

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfDeepFrameBuffer.h>
#include <OpenEXR/ImfDeepScanLineOutputPart.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfRgba.h>
#include <OpenEXR/ImfTiledOutputPart.h>
#include <OpenEXR/ImfTiledRgbaFile.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace exrfiles
{
// Level 0's pixel (x, y), counted from the data window's corner: every value
// a different half.
inline Imf::Rgba TiledValue(int x, int y)
{
    return Imf::Rgba(half(0.01f * float(x) + 0.001f), half(0.02f * float(y)), half(float(x * y) / 64.0f),
                     half(1.0f - 0.001f * float(x + y)));
}

// A width x height picture at (x0, y0) in tiles of the given size, every
// level of the mode written (level 0 of TiledValue, the others grey).
inline void WriteTiledExr(const std::string& path, int width, int height, int tileWidth, int tileHeight,
                          Imf::LevelMode mode, Imf::LevelRoundingMode rounding, int x0 = 0, int y0 = 0)
{
    const Imath::Box2i window({x0, y0}, {x0 + width - 1, y0 + height - 1});
    Imf::Header header(window, window);
    header.compression() = Imf::RLE_COMPRESSION;  // quick to write in many small tiles
    Imf::TiledRgbaOutputFile out(path.c_str(), header, Imf::WRITE_RGBA, tileWidth, tileHeight, mode, rounding);
    for (int ly = 0; ly < out.numYLevels(); ++ly)
        for (int lx = 0; lx < out.numXLevels(); ++lx)
        {
            if (mode != Imf::RIPMAP_LEVELS && lx != ly)
                continue;
            const Imath::Box2i level = out.dataWindowForLevel(lx, ly);
            const int w = level.max.x - level.min.x + 1, h = level.max.y - level.min.y + 1;
            std::vector<Imf::Rgba> pixels(size_t(w) * size_t(h), Imf::Rgba(0.5f, 0.5f, 0.5f, 1.0f));
            if (lx == 0 && ly == 0)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        pixels[size_t(y) * size_t(w) + size_t(x)] = TiledValue(x, y);
            out.setFrameBuffer(pixels.data() - level.min.x - ptrdiff_t(level.min.y) * w, 1, size_t(w));
            out.writeTiles(0, out.numXTiles(lx) - 1, 0, out.numYTiles(ly) - 1, lx, ly);
        }
}

enum class Part
{
    kScanlines,
    kTiles,
    kDeep,
};
constexpr int kPartWidth = 12, kPartHeight = 9;

// One part of kPartWidth x kPartHeight RGBA pixels of TiledValue (a deep
// part: one sample a pixel) for each kind given, named "p0", "p1", ...;
// a single kind makes a single-part file. Flat parts are compressed as given.
inline void WritePartsExr(const std::string& path, const std::vector<Part>& kinds,
                          Imf::Compression compression = Imf::ZIP_COMPRESSION)
{
    const int w = kPartWidth, h = kPartHeight;
    const char* const names[4] = {"R", "G", "B", "A"};
    std::vector<Imf::Header> headers;
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        Imf::Header header(w, h);
        header.compression() = compression;
        header.setName("p" + std::to_string(i));
        for (const char* name : names)
            header.channels().insert(name, Imf::Channel(Imf::HALF));
        if (kinds[i] == Part::kTiles)
        {
            header.setType(Imf::TILEDIMAGE);
            header.setTileDescription(Imf::TileDescription(8, 4, Imf::ONE_LEVEL));
        }
        else if (kinds[i] == Part::kDeep)
        {
            header.setType(Imf::DEEPSCANLINE);
            header.compression() = Imf::ZIPS_COMPRESSION;
        }
        else
        {
            header.setType(Imf::SCANLINEIMAGE);
        }
        headers.push_back(header);
    }
    Imf::MultiPartOutputFile out(path.c_str(), headers.data(), int(headers.size()));
    std::vector<half> planes[4];
    std::vector<half*> samples[4];
    for (int c = 0; c < 4; ++c)
    {
        planes[c].resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const Imf::Rgba v = TiledValue(x, y);
                const half values[4] = {v.r, v.g, v.b, v.a};
                planes[c][size_t(y) * size_t(w) + size_t(x)] = values[c];
            }
        for (half& sample : planes[c])
            samples[c].push_back(&sample);
    }
    std::vector<unsigned> counts(size_t(w) * size_t(h), 1);
    Imf::FrameBuffer flat;
    Imf::DeepFrameBuffer deep;
    deep.insertSampleCountSlice(Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts.data()), sizeof(unsigned),
                                           sizeof(unsigned) * size_t(w)));
    for (int c = 0; c < 4; ++c)
    {
        flat.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(planes[c].data()), sizeof(half),
                                         sizeof(half) * size_t(w)));
        deep.insert(names[c], Imf::DeepSlice(Imf::HALF, reinterpret_cast<char*>(samples[c].data()), sizeof(half*),
                                             sizeof(half*) * size_t(w), sizeof(half)));
    }
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        if (kinds[i] == Part::kScanlines)
        {
            Imf::OutputPart part(out, int(i));
            part.setFrameBuffer(flat);
            part.writePixels(h);
        }
        else if (kinds[i] == Part::kTiles)
        {
            Imf::TiledOutputPart part(out, int(i));
            part.setFrameBuffer(flat);
            part.writeTiles(0, part.numXTiles() - 1, 0, part.numYTiles() - 1);
        }
        else
        {
            Imf::DeepScanLineOutputPart part(out, int(i));
            part.setFrameBuffer(deep);
            part.writePixels(h);
        }
    }
}

// Where the value of the nth attribute of that name and type begins (after
// its size), or 0 when there is none.
inline size_t AttributeValueAt(const std::vector<uint8_t>& bytes, const char* name, const char* type, int nth = 0)
{
    const std::string key = std::string(name) + '\0' + type + '\0';
    for (size_t i = 0; i + key.size() + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, key.data(), key.size()) == 0 && nth-- == 0)
            return i + key.size() + 4;
    return 0;
}

inline void PutInt32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}
}  // namespace exrfiles
