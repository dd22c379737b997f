// Writes small camera raw files in the DNG form with libtiff: a first
// directory holding an 8-bit RGB preview, a sub-directory holding 16-bit
// Bayer data (pattern red, green, green, blue; white level 4095); without a
// preview the Bayer data is the first directory. Shared by the kit's tests,
// benchmarks and fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tiffio.h>

namespace dngwriter
{
struct DngOptions
{
    int rawWidth = 256;
    int rawHeight = 192;
    int previewWidth = 160;  // 0: no preview
    int previewHeight = 120;
    uint16_t previewCompression = COMPRESSION_NONE;  // or COMPRESSION_JPEG
    int orientation = 6;  // 0: no Orientation tag
};

// The camera's tags, which belong in the first directory.
inline void SetCameraTags(TIFF* tif, const DngOptions& o)
{
    TIFFSetField(tif, TIFFTAG_MAKE, "Canon");
    TIFFSetField(tif, TIFFTAG_MODEL, "Canon EOS 5D");
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Canon EOS 5D");
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
    const float matrix[9] = {0.6347f, -0.0479f, -0.0972f, -0.8297f, 1.5954f, 0.2480f, -0.1968f, 0.2131f, 0.7649f};
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, uint16_t(9), matrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));
    const float neutral[3] = {0.5f, 1.0f, 0.6f};
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, uint16_t(3), neutral);
    if (o.orientation)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(o.orientation));
}

// The preview directory, pointing at one sub-directory (the sensor data).
inline bool WritePreview(TIFF* tif, const DngOptions& o)
{
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(o.previewWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(o.previewHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, o.previewCompression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(o.previewHeight));
    SetCameraTags(tif, o);
    uint64_t subOffsets[1] = {0};
    TIFFSetField(tif, TIFFTAG_SUBIFD, uint16_t(1), subOffsets);
    std::vector<uint8_t> row(size_t(o.previewWidth) * 3);
    for (int y = 0; y < o.previewHeight; ++y)
    {
        for (int x = 0; x < o.previewWidth; ++x)
        {
            row[size_t(x) * 3] = uint8_t(x * 255 / o.previewWidth);
            row[size_t(x) * 3 + 1] = uint8_t(y * 255 / o.previewHeight);
            row[size_t(x) * 3 + 2] = 40;
        }
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) != 0;
}

// Returns false when libtiff cannot write the file.
inline bool WriteDng(const std::string& path, const DngOptions& o)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    if (o.previewWidth > 0 && !WritePreview(tif, o))
    {
        TIFFClose(tif);
        return false;
    }
    if (o.previewWidth <= 0)
        SetCameraTags(tif, o);
    // The sensor data: the preview's sub-directory, or the first directory.
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(0));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(o.rawWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(o.rawHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_CFA));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    const uint16_t dim[2] = {2, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    const uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, uint16_t(4), pattern);
    const uint8_t planeColor[3] = {0, 1, 2};
    TIFFSetField(tif, TIFFTAG_CFAPLANECOLOR, uint16_t(3), planeColor);
    TIFFSetField(tif, TIFFTAG_CFALAYOUT, uint16_t(1));
    const uint32_t white[1] = {4095};
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, uint16_t(1), white);
    std::vector<uint16_t> raw(size_t(o.rawWidth));
    for (int y = 0; y < o.rawHeight; ++y)
    {
        for (int x = 0; x < o.rawWidth; ++x)
        {
            const int colour = (y & 1) * 2 + (x & 1);  // 0 red, 1 and 2 green, 3 blue
            const int level = colour == 0 ? 400 + x * 8 : colour == 3 ? 300 + y * 8 : 1200;
            raw[size_t(x)] = uint16_t(level > 4095 ? 4095 : level);
        }
        if (TIFFWriteScanline(tif, raw.data(), uint32_t(y), 0) < 0)
        {
            TIFFClose(tif);
            return false;
        }
    }
    const bool ok = TIFFWriteDirectory(tif) != 0;
    TIFFClose(tif);
    return ok;
}
}  // namespace dngwriter
