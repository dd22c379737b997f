// libtiff's own RGBA decoding of a whole TIFF picture, to compare the kit's
// loads with. Shared by the kit's TIFF tests.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kittest
{
// The picture top row first, as TIFFReadRGBAImageOriented gives it (going on
// past a damaged strip or tile unless `stopOnError`), its first `columns`
// columns (all when 0); empty on failure.
inline std::vector<uint32_t> LibtiffPixels(const std::string& path, bool stopOnError, uint32_t columns = 0)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return {};
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> raster(size_t(width) * height);
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, stopOnError ? 1 : 0))
        raster.clear();
    TIFFClose(tif);
    if (columns && !raster.empty())
    {
        for (uint32_t y = 0; y < height; ++y)
            std::copy_n(raster.begin() + std::ptrdiff_t(size_t(y) * width), columns,
                        raster.begin() + std::ptrdiff_t(size_t(y) * columns));
        raster.resize(size_t(columns) * height);
    }
    return raster;
}
}  // namespace kittest
