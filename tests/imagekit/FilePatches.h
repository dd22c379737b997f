// Helpers of the tests that forge files: size patches of JPEG, PNG and TIFF
// headers, and pictures made by other writers (cjpeg, tiffcp, libtiff).
#pragma once

#include "imagekit/TestFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <tiffio.h>
#include <zlib.h>

namespace filepatches
{
inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v, bool big)
{
    b[at + (big ? 0 : 1)] = uint8_t(v >> 8);
    b[at + (big ? 1 : 0)] = uint8_t(v);
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(big ? i : 3 - i)] = uint8_t(v >> (24 - 8 * i));
}

inline uint32_t Get16(const std::vector<uint8_t>& b, size_t at, bool big)
{
    return big ? (b[at] << 8 | b[at + 1]) : (b[at + 1] << 8 | b[at]);
}

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at, bool big)
{
    return big ? (uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3])
               : (uint32_t(b[at + 3]) << 24 | b[at + 2] << 16 | b[at + 1] << 8 | b[at]);
}

// JPEG: height and width of the frame header (Huffman or arithmetic,
// sequential or progressive).
inline std::vector<uint8_t> PatchJpegSize(std::vector<uint8_t> b, uint32_t width, uint32_t height)
{
    for (size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1 || b[i + 1] == 0xC2 || b[i + 1] == 0xC9 ||
                             b[i + 1] == 0xCA))
        {
            Put16(b, i + 5, height, true);
            Put16(b, i + 7, width, true);
            break;
        }
    return b;
}

// PNG: the header chunk's size, with its CRC made right again so that the
// decoder believes it.
inline std::vector<uint8_t> PatchPngSize(std::vector<uint8_t> b, uint32_t width, uint32_t height)
{
    Put32(b, 16, width, true);
    Put32(b, 20, height, true);
    Put32(b, 29, uint32_t(crc32(0, b.data() + 12, 17)), true);
    return b;
}

// TIFF: the value of one tag of the first directory. A short that cannot
// hold the value becomes a long (writers store small sizes as shorts).
inline std::vector<uint8_t> PatchTiffTag(std::vector<uint8_t> b, uint16_t tag, uint32_t value)
{
    const bool big = b[0] == 'M';
    const uint32_t ifd = Get32(b, 4, big);
    const uint32_t count = Get16(b, ifd, big);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t entry = ifd + 2 + size_t(i) * 12;
        if (Get16(b, entry, big) != tag || Get32(b, entry + 4, big) != 1)
            continue;
        if (Get16(b, entry + 2, big) == 3 && value <= 0xFFFF)
        {
            Put16(b, entry + 8, value, big);
            continue;
        }
        Put16(b, entry + 2, 4, big);
        Put32(b, entry + 8, value, big);
    }
    return b;
}

// A width x height TIFF written by libtiff in one strip, or in tiles of
// tile x tile pixels: bilevel (white is 0) for the CCITT codecs, where
// sample(x, y) gives 1 for black, 8-bit grey otherwise. g3Options go to the
// Group 3 coder. Empty when libtiff refuses.
template <class Sample>
std::vector<uint8_t> LibtiffPicture(const std::string& path, int width, int height, uint16_t compression,
                                    Sample&& sample, uint32_t tile = 0, uint32_t g3Options = 0)
{
    const bool fax = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(fax ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(fax ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    bool ok = TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) == 1;
    if (g3Options)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, g3Options);
    // Packed rows of `across` pixels from (x0, y).
    auto row = [&](int x0, int y, int across, uint8_t* out) {
        for (int x = 0; x < across; ++x)
        {
            const int v = x0 + x < width ? int(sample(x0 + x, y)) : 0;
            if (!fax)
                out[x] = uint8_t(v);
            else if (v)
                out[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    };
    if (tile)
    {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
        std::vector<uint8_t> block(size_t(TIFFTileSize(tif)));
        const size_t line = block.size() / tile;
        for (int y0 = 0; ok && y0 < height; y0 += int(tile))
            for (int x0 = 0; ok && x0 < width; x0 += int(tile))
            {
                std::fill(block.begin(), block.end(), uint8_t(0));
                for (int y = 0; y < int(tile) && y0 + y < height; ++y)
                    row(x0, y0 + y, int(tile), block.data() + size_t(y) * line);
                ok = TIFFWriteTile(tif, block.data(), uint32_t(x0), uint32_t(y0), 0, 0) >= 0;
            }
    }
    else
    {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
        std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
        for (int y = 0; ok && y < height; ++y)
        {
            std::fill(line.begin(), line.end(), uint8_t(0));
            row(0, y, width, line.data());
            ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) >= 0;
        }
    }
    TIFFClose(tif);
    return ok ? testfiles::ReadFile(path) : std::vector<uint8_t>();
}

// Bytes of the first strip's (or tile's) data as the file declares them.
inline uint64_t FirstStripBytes(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return 0;
    const uint64_t bytes = TIFFGetStrileByteCount(tif, 0);
    TIFFClose(tif);
    return bytes;
}

// Whether a program is on the PATH.
inline bool HaveTool(const std::string& name)
{
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

// A textured width x height RGB picture written as PPM at path.
inline void WritePpm(const std::string& path, int width, int height)
{
    std::string header = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            state = state * 1664525u + 1013904223u;
            bytes.push_back(uint8_t(x * 5 + y * 3));
            bytes.push_back(uint8_t(x ^ y));
            bytes.push_back(uint8_t(state >> 24));
        }
    testfiles::WriteFile(path, bytes);
}

// A JPEG of a textured picture made by cjpeg with the given options (for
// example "-arithmetic"); empty when cjpeg fails.
inline std::vector<uint8_t> CjpegPicture(const std::filesystem::path& folder, int width, int height,
                                         const std::string& options)
{
    const std::string ppm = (folder / "source.ppm").string(), jpg = (folder / "cjpeg.jpg").string();
    WritePpm(ppm, width, height);
    if (std::system(("cjpeg " + options + " -outfile '" + jpg + "' '" + ppm + "'").c_str()) != 0)
        return {};
    return testfiles::ReadFile(jpg);
}
}  // namespace filepatches
