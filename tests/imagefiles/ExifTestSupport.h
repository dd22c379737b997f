// Tagging test pictures with exiv2: EXIF values, an ICC profile.
#pragma once

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <functional>
#include <string>

namespace filestest
{
// Adds EXIF data (filled by exif) and, with icc, a minimal ICC profile to the
// picture file at path.
inline void Tag(const std::string& path, const std::function<void(Exiv2::ExifData&)>& exif, bool icc = false)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    if (exif)
    {
        Exiv2::ExifData data = image->exifData();
        exif(data);
        image->setExifData(data);
    }
    if (icc)
    {
        Exiv2::DataBuf profile(132);
        std::memset(profile.pData_, 0, 132);
        profile.pData_[3] = 132;
        std::memcpy(profile.pData_ + 36, "acsp", 4);
        image->setIccProfile(profile, false);
    }
    image->writeMetadata();
}

// A UserComment value from raw bytes (the 8-byte code included).
inline void SetUserComment(Exiv2::ExifData& data, const std::string& bytes)
{
    Exiv2::DataValue value(Exiv2::undefined);
    value.read(reinterpret_cast<const Exiv2::byte*>(bytes.data()), long(bytes.size()), Exiv2::littleEndian);
    data.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
}
}  // namespace filestest
