// Writes small camera raw files in the DNG form with libtiff: a first
// directory holding an 8-bit RGB preview, a sub-directory holding 16-bit
// Bayer data (pattern red, green, green, blue; white level 4095) or LinearRaw
// data of the same levels; without a
// preview the Bayer data is the first directory. The Bayer data comes
// uncompressed or in lossless JPEG, in strips or tiles (LibRaw 0.20
// develops tiles in lossless JPEG only). Shared by the kit's
// tests, benchmarks and fuzz seeds.
#pragma once

#include "LosslessJpeg.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <tiffio.h>

namespace dngwriter
{
// DNG's photometric interpretation of demosaiced sensor data.
constexpr uint16_t kLinearRaw = 34892;

struct DngOptions
{
    int rawWidth = 256;
    int rawHeight = 192;
    int previewWidth = 160;  // 0: no preview
    int previewHeight = 120;
    uint16_t previewCompression = COMPRESSION_NONE;  // or COMPRESSION_JPEG (whole JPEG streams)
    int orientation = 6;  // 0: no Orientation tag
    // The preview as the Bayer data's sibling sub-directory (as cameras
    // write it), the first directory then a thumbnail a quarter its size.
    bool previewBesideRaw = false;
    // The Bayer data: uncompressed, or COMPRESSION_JPEG for lossless JPEG
    // (one stream a strip or tile) of the given components (a row of a
    // strip or tile split into that many interleaved samples) and predictor.
    uint16_t rawCompression = COMPRESSION_NONE;
    int jpegComponents = 1;
    int jpegPredictor = 1;
    // Three samples a pixel (LinearRaw, already demosaiced) instead of the
    // Bayer pattern; in lossless JPEG, three components of the tile's width.
    bool linearRaw = false;
    // Without the DNG version tags: a camera's own TIFF-based raw file,
    // which LibRaw reads by the camera's make.
    bool dng = true;
    int tileWidth = 0;  // 0: strips, of 16 rows uncompressed, one in lossless JPEG
    int tileHeight = 0;
    // The bytes of a Leaf metadata tag (34310) in the first directory: text
    // records LibRaw parses in any TIFF file.
    std::vector<uint8_t> leafMetadata;
};

// Leaf metadata records ("PKTS", little-endian as the file): a name and its
// text, which LibRaw reads number by number; a zero word ends the list.
inline std::vector<uint8_t> LeafRecords(const std::vector<std::pair<std::string, std::string>>& records)
{
    std::vector<uint8_t> out;
    auto put4 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    for (const auto& [name, text] : records)
    {
        put4(0x504b5453);
        put4(0);
        std::string field = name.substr(0, 39);
        field.resize(40, '\0');
        out.insert(out.end(), field.begin(), field.end());
        put4(uint32_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    put4(0);
    return out;
}

// The sensor level of a pixel: red rising along x, blue along y, green flat.
inline uint16_t Level(int x, int y)
{
    const int colour = (y & 1) * 2 + (x & 1);  // 0 red, 1 and 2 green, 3 blue
    const int level = colour == 0 ? 400 + x * 8 : colour == 3 ? 300 + y * 8 : 1200;
    return uint16_t(level > 4095 ? 4095 : level);
}

// A LinearRaw pixel's levels: red, green and blue as Level gives them.
inline uint16_t LinearLevel(int x, int y, int channel)
{
    return channel == 0 ? Level(x & ~1, y & ~1) : channel == 1 ? Level(x | 1, y & ~1) : Level(x | 1, y | 1);
}

// The camera's tags, which belong in the first directory.
inline void SetCameraTags(TIFF* tif, const DngOptions& o)
{
    TIFFSetField(tif, TIFFTAG_MAKE, "Canon");
    TIFFSetField(tif, TIFFTAG_MODEL, "Canon EOS 5D");
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Canon EOS 5D");
    const uint8_t version[4] = {1, 4, 0, 0};
    if (o.dng)
    {
        TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
    }
    const float matrix[9] = {0.6347f, -0.0479f, -0.0972f, -0.8297f, 1.5954f, 0.2480f, -0.1968f, 0.2131f, 0.7649f};
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, uint16_t(9), matrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));
    const float neutral[3] = {0.5f, 1.0f, 0.6f};
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, uint16_t(3), neutral);
    if (o.orientation)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(o.orientation));
    if (!o.leafMetadata.empty())
    {
        static const TIFFFieldInfo leaf[] = {
            {34310, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1, const_cast<char*>("Leaf")}};
        TIFFMergeFieldInfo(tif, leaf, 1);
        TIFFSetField(tif, 34310, uint32_t(o.leafMetadata.size()), o.leafMetadata.data());
    }
}

// An RGB directory of the preview's pattern; the first one carries the
// camera's tags and points at the sub-directories that follow it.
inline bool WritePreview(TIFF* tif, const DngOptions& o, int width, int height, uint16_t compression,
                         uint16_t subDirectories)
{
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // Each JPEG strip whole, tables included, as a camera's preview.
    if (compression == COMPRESSION_JPEG)
        TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    if (subDirectories)
    {
        SetCameraTags(tif, o);
        const uint64_t subOffsets[2] = {0, 0};
        TIFFSetField(tif, TIFFTAG_SUBIFD, subDirectories, subOffsets);
    }
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            row[size_t(x) * 3] = uint8_t(x * 255 / width);
            row[size_t(x) * 3 + 1] = uint8_t(y * 255 / height);
            row[size_t(x) * 3 + 2] = 40;
        }
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) != 0;
}

// The Bayer data's directory.
inline bool WriteRaw(TIFF* tif, const DngOptions& o)
{
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(0));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(o.rawWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(o.rawHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    const int samples = o.linearRaw ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(o.linearRaw ? kLinearRaw : PHOTOMETRIC_CFA));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, o.rawCompression);
    const bool jpeg = o.rawCompression == COMPRESSION_JPEG;
    const bool tiled = o.tileWidth > 0;
    const int blockWidth = tiled ? o.tileWidth : o.rawWidth;
    const int blockHeight = tiled ? o.tileHeight : jpeg ? o.rawHeight : 16;
    if (tiled)
    {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(o.tileWidth));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(o.tileHeight));
    }
    else
    {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(blockHeight));
    }
    if (!o.linearRaw)
    {
        const uint16_t dim[2] = {2, 2};
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
        const uint8_t pattern[4] = {0, 1, 1, 2};
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, uint16_t(4), pattern);
        const uint8_t planeColor[3] = {0, 1, 2};
        TIFFSetField(tif, TIFFTAG_CFAPLANECOLOR, uint16_t(3), planeColor);
        TIFFSetField(tif, TIFFTAG_CFALAYOUT, uint16_t(1));
    }
    const uint32_t white[1] = {4095};
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, uint16_t(1), white);

    uint32_t index = 0;
    for (int y0 = 0; y0 < o.rawHeight; y0 += blockHeight)
        for (int x0 = 0; x0 < o.rawWidth; x0 += blockWidth, ++index)
        {
            // Tiles are whole, zero past the picture; the last strip is cut.
            const int height = tiled ? blockHeight : std::min(blockHeight, o.rawHeight - y0);
            std::vector<uint16_t> block(size_t(blockWidth) * size_t(height) * size_t(samples), 0);
            for (int y = 0; y < height && y0 + y < o.rawHeight; ++y)
                for (int x = 0; x < blockWidth && x0 + x < o.rawWidth; ++x)
                    for (int c = 0; c < samples; ++c)
                        block[(size_t(y) * blockWidth + x) * samples + c] =
                            o.linearRaw ? LinearLevel(x0 + x, y0 + y, c) : Level(x0 + x, y0 + y);
            tmsize_t written = 0;
            if (jpeg)
            {
                const int components = o.linearRaw ? 3 : o.jpegComponents;
                std::vector<uint8_t> stream = losslessjpeg::Encode(
                    block, blockWidth * samples / components, height, components, 16, o.jpegPredictor);
                const tmsize_t size = tmsize_t(stream.size());
                written = tiled ? TIFFWriteRawTile(tif, index, stream.data(), size)
                                : TIFFWriteRawStrip(tif, index, stream.data(), size);
            }
            else
            {
                const tmsize_t size = tmsize_t(block.size() * sizeof(uint16_t));
                written = tiled ? TIFFWriteEncodedTile(tif, index, block.data(), size)
                                : TIFFWriteEncodedStrip(tif, index, block.data(), size);
            }
            if (written < 0)
                return false;
        }
    return TIFFWriteDirectory(tif) != 0;
}

// Returns false when libtiff cannot write the file.
inline bool WriteDng(const std::string& path, const DngOptions& o)
{
    TIFF* tif = TIFFOpen(path.c_str(), "wl");
    if (!tif)
        return false;
    bool ok = true;
    if (o.previewWidth <= 0)
    {
        SetCameraTags(tif, o);
        ok = WriteRaw(tif, o);
    }
    else if (!o.previewBesideRaw)
    {
        ok = WritePreview(tif, o, o.previewWidth, o.previewHeight, o.previewCompression, 1) && WriteRaw(tif, o);
    }
    else
    {
        ok = WritePreview(tif, o, std::max(o.previewWidth / 4, 1), std::max(o.previewHeight / 4, 1),
                          COMPRESSION_NONE, 2) &&
             WriteRaw(tif, o) &&
             WritePreview(tif, o, o.previewWidth, o.previewHeight, o.previewCompression, 0);
    }
    TIFFClose(tif);
    return ok;
}
}  // namespace dngwriter
