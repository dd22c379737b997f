// Pictures of the picture-file benchmarks: camera-like JPEG files written
// once into the temporary folder, and TurboJPEG's scaled decode as the anchor.
#pragma once

#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

namespace benchpictures
{
// The fixed prefix keeps these files apart from others in the shared temporary folder. They stay
// there after the run, so a later run finds them again under the same name.
inline std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("imagefiles-bench-" + name)).string();
}

// The caller owns the bitmap and releases it with FreeBitmap.
inline GflBitmap* Picture(int width, int height, int seed)
{
    GflBitmap* b = nullptr;
    imagekit::NewBitmap(GFL_RGB, width, height, 8, 1, false, &b);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Rows are found through BytesPerLine, so the loop also holds when a row is longer
            // than width * 3 bytes.
            uint8_t* p = b->Data + size_t(y) * b->BytesPerLine + size_t(x) * 3;
            // The swing of 120 around 127 stays within 7 to 247, so the cast to a byte never
            // wraps.
            p[0] = uint8_t(127 + 120 * std::sin(x * 0.003 + seed));
            p[1] = uint8_t(127 + 120 * std::cos(y * 0.005 + seed));
            // XOR gives blue fine detail beside the smooth red and green: x = 5, y = 3 makes 6
            // with seed 0 and 7 with seed 1.
            p[2] = uint8_t((x ^ y ^ seed) & 0xFF);
        }
    return b;
}

inline void SaveJpeg(const std::string& path, const GflBitmap* b)
{
    GflSaveParams p;
    DefaultSaveParams(&p);
    p.FormatIndex = FormatIndexByName("jpeg");
    p.Quality = 90;
    SaveBitmap(path.c_str(), b, &p);
}

// A width x height JPEG with shooting tags, with or without a 180 x 120 EXIF
// thumbnail; written on first use.
inline std::string CameraJpeg(const std::string& name, int width, int height, bool thumbnail, int seed = 0)
{
    // The name alone decides whether a file is reused; size, seed and thumbnail are not compared.
    // A call with other arguments needs another name, and a change to the picture or the tags
    // shows only after the old file is deleted.
    const std::string path = TempPath(name);
    if (std::filesystem::exists(path))
        return path;
    // The pixels are saved first because Exiv2 then opens the finished file and adds the tags to
    // it.
    GflBitmap* b = Picture(width, height, seed);
    SaveJpeg(path, b);
    FreeBitmap(b);
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData d;
    d["Exif.Image.Make"] = "Canon";
    d["Exif.Image.Model"] = "Canon EOS 5D Mark II";
    d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    d["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
    d["Exif.Photo.FocalLength"] = Exiv2::URational(15, 1);
    d["Exif.Photo.DateTimeOriginal"] = "2009:07:14 16:30:00";
    d["Exif.Photo.UserComment"] = "charset=Ascii FOV: 360 x 180 ~ 0";
    if (thumbnail)
    {
        // Picture works in pixel coordinates, so with the same seed this is the top left 180 x 120
        // corner of the large picture, not a reduction of it.
        GflBitmap* t = Picture(180, 120, seed);
        // setJpegThumbnail takes its JPEG from a file, hence this second one, which is overwritten
        // each time. The unit 2 after the resolutions means inches.
        const std::string thumbPath = TempPath("thumb180.jpg");
        SaveJpeg(thumbPath, t);
        FreeBitmap(t);
        Exiv2::ExifThumb(d).setJpegThumbnail(thumbPath, Exiv2::URational(72, 1), Exiv2::URational(72, 1), 2);
    }
    image->setExifData(d);
    // The tags and the thumbnail reach the file only here.
    image->writeMetadata();
    return path;
}

// A file that cannot be opened gives an empty vector.
inline std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#if HAVE_TURBOJPEG
// Reads the file and decodes it with TurboJPEG scaled to fit width x height.
inline bool TurboDecode(tjhandle tj, const std::string& path, int width, int height,
                        std::vector<unsigned char>& out)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    int w = 0, h = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &sub, &space) != 0)
        return false;
    out.resize(size_t(width) * height * 3);
    // Pitch 0 means tightly packed rows, as the buffer was sized. TurboJPEG takes the largest
    // scale that fits the box: 6000 x 4000 into 1500 x 1000 decodes at 1/4.
    return tjDecompress2(tj, bytes.data(), bytes.size(), out.data(), width, 0, height, TJPF_RGB, 0) == 0;
}
#endif
}  // namespace benchpictures
