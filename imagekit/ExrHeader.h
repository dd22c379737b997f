// The headers of an OpenEXR file as the file stores them, read and checked
// before OpenEXR sees the file: OpenEXR allocates what attribute sizes, data
// windows and tile descriptions ask for (offset tables, tile buffers) before
// it compares them with the file.
#pragma once

#include "imagekit/CStream.h"

#include <cstdint>
#include <vector>

namespace imagekit
{
// One channel as the list declares it.
struct ExrChannel
{
    int type = 0;  // 0 unsigned int, 1 half, 2 float
    int32_t xSampling = 1, ySampling = 1;
};

struct ExrPart
{
    enum Kind
    {
        kScanlines,
        kTiles,
        kDeep,     // deep scanlines or tiles: never read here
        kUnknown,  // a type OpenEXR does not know; its chunk count stands
    };
    Kind kind = kScanlines;
    bool tiled = false;  // tiles (deep or not): a tile description and levels
    bool sawWindow = false;
    int64_t width = 0, height = 0;  // of the data window
    std::vector<ExrChannel> channels;
    int compression = -1;
    bool sawTiles = false;
    uint32_t tileWidth = 0, tileHeight = 0;
    int levelMode = 0;  // one level, mip-map, rip-map
    int rounding = 0;   // level sizes rounded down or up
    int64_t tilesAt = 0;      // where the tile sizes lie in the file
    int64_t chunkCount = -1;  // the part's own count, -1 without one
};

// The flags of the version field.
constexpr uint32_t kExrTiledFlag = 0x200;      // a single part of tiles
constexpr uint32_t kExrLongNamesFlag = 0x400;  // names up to 255 bytes
constexpr uint32_t kExrDeepFlag = 0x800;       // deep data (a single part, or some of the parts)
constexpr uint32_t kExrMultiPartFlag = 0x1000;

struct ExrHeader
{
    std::vector<ExrPart> parts;  // the first is the picture read
    int64_t dataStart = 0;       // after the headers: the offset tables
    int64_t fileSize = 0;
    uint32_t flags = 0;          // of the version field
    // Bytes of the file OpenEXR is to see changed: the flag of deep parts
    // and tile sizes cut to their data window, in ascending order of `at`,
    // never overlapping.
    struct Patch
    {
        int64_t at;
        uint8_t bytes[8];
    };
    std::vector<Patch> patches;
};

// Reads every attribute of the headers: each size lies within the file and is
// the one its type has; a channel list and a preview fill their sizes
// exactly. False for a file that is not OpenEXR or whose headers are broken.
bool ReadExrHeader(CStream& file, ExrHeader* header);

// Compares what the headers declare with the file: KIT_NOT_THIS_FORMAT for
// what OpenEXR refuses too or cannot give as RGBA (deep pictures, windows
// wider than an int, invalid tile descriptions), KIT_READ_ERROR for offset
// tables or pixels the file cannot hold (each channel's samples at its own
// resolution, against the most its compression method can pack into a
// byte). A tile larger than its data window
// is cut to the window (header->patches): every level then has the same
// tiles, and OpenEXR's tile buffers stay the window's size. A file whose
// later parts are deep shows no flag of deep parts: OpenEXR's C library
// (3.1) then wants a version attribute in them, which its C++ library does
// not write.
KitStatus CheckExrHeader(ExrHeader* header);
}  // namespace imagekit
