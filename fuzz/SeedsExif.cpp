// EXIF seeds through exiv2: both byte orders, the shooting values the
// picture description reads, GPS and interoperability directories, maker
// notes of several makers and a JPEG thumbnail.
#include "SeedMaker.h"

#include <exiv2/exiv2.hpp>

#include <exception>
#include <string>

namespace seeds
{
namespace
{
// Builds EXIF blocks with exiv2 and stores them as seeds. ExifTiff sets the common tags, adds the
// table rows whose maker equals its argument exactly, attaches a thumbnail if asked, and encodes
// the whole in the chosen byte order. WriteExifSeeds calls it without a maker and then for a list
// of makers, pairing little-endian with no thumbnail and big-endian with one.
struct MakerTag
{
    const char* maker;
    const char* key;
    const char* value;
};

// Maker-note entries; exiv2 writes the note of the picture's maker.
const MakerTag kMakerTags[] = {
    {"Canon", "Exif.Canon.ModelID", "2147484294"},
    {"Canon", "Exif.Canon.LensModel", "EF15mm f/2.8 Fisheye"},
    {"Canon", "Exif.Canon.FirmwareVersion", "1.0.0"},
    {"NIKON CORPORATION", "Exif.Nikon3.Version", "0 2 1 0"},
    {"NIKON CORPORATION", "Exif.Nikon3.Lens", "105/10 105/10 28/10 28/10"},
    {"NIKON CORPORATION", "Exif.Nikon3.LensType", "14"},
    {"OLYMPUS IMAGING CORP.", "Exif.Olympus.Quality", "2"},
    {"FUJIFILM", "Exif.Fujifilm.Quality", "NORMAL"},
    {"SONY", "Exif.Sony1.Quality", "2"},
    {"PENTAX Corporation", "Exif.Pentax.LensType", "3 17"},
    {"Panasonic", "Exif.Panasonic.Quality", "3"},
};

// A tag or value that exiv2 refuses by throwing is left out, and the rest of the block is still
// built.
void Set(Exiv2::ExifData& e, const char* key, const std::string& value)
{
    try
    {
        e[key] = value;
    }
    catch (const std::exception&)
    {
    }
}
}  // namespace

Bytes ExifTiff(const std::string& maker, int thumbnailWidth, int thumbnailHeight, bool bigEndian)
{
    Exiv2::ExifData e;
    // An empty maker matches no row of the table, so the block gets a Make but no maker's note.
    e["Exif.Image.Make"] = maker.empty() ? std::string("Generic") : maker;
    e["Exif.Image.Model"] = maker + " Seed Camera";
    // The C++ type chooses the stored type: uint16_t makes a short, uint32_t a long. Strings are
    // parsed by the tag's own type.
    e["Exif.Image.Orientation"] = uint16_t(6);
    e["Exif.Image.DateTime"] = "2009:07:14 16:30:00";
    e["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
    e["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    e["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    e["Exif.Photo.FocalLength"] = Exiv2::URational(105, 10);
    e["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(16);
    e["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
    e["Exif.Photo.DateTimeOriginal"] = "2009:07:14 16:30:00";
    e["Exif.Photo.ShutterSpeedValue"] = Exiv2::Rational(8, 1);
    // Signed, unlike the other fractions around it, because the bias is negative.
    e["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-1, 3);
    e["Exif.Photo.PixelXDimension"] = uint32_t(3000);
    e["Exif.Photo.PixelYDimension"] = uint32_t(2000);
    e["Exif.Photo.FocalPlaneXResolution"] = Exiv2::URational(4000, 1);
    e["Exif.Photo.FocalPlaneYResolution"] = Exiv2::URational(4000, 1);
    e["Exif.Photo.FocalPlaneResolutionUnit"] = uint16_t(2);
    // exiv2 takes the charset prefix as the comment's character code; the stored text starts at
    // "FOV:".
    e["Exif.Photo.UserComment"] = "charset=Ascii FOV: 360 x 180 ~ -10";
    e["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
    e["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    e["Exif.GPSInfo.GPSLatitude"] = "46/1 57/1 0/1";
    e["Exif.Iop.InteroperabilityIndex"] = "R98";
    for (const MakerTag& t : kMakerTags)
        if (maker == t.maker)
            Set(e, t.key, t.value);
    // The width alone decides; with 0 the height is ignored.
    if (thumbnailWidth > 0)
    {
        const Bytes jpeg = SmallJpeg(thumbnailWidth, thumbnailHeight, 3);
        Exiv2::ExifThumb(e).setJpegThumbnail(jpeg.data(), long(jpeg.size()));
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian, e);
    return Bytes(blob.begin(), blob.end());
}

void WriteExifSeeds(const Seeds& s)
{
    // Set before the first block is built, so that exiv2's warnings stay out of the output.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    s.Write("exif", "plain-le", ExifTiff("", 0, 0, false));
    s.Write("exif", "plain-be-thumbnail", ExifTiff("", 24, 16, true));
    // These must match the table's spelling, or the seed gets no maker tags.
    for (const char* maker : {"Canon", "NIKON CORPORATION", "OLYMPUS IMAGING CORP.", "FUJIFILM", "SONY",
                              "PENTAX Corporation", "Panasonic"})
    {
        std::string name = maker;
        // Blanks and dots become hyphens: "OLYMPUS IMAGING CORP." gives
        // "OLYMPUS-IMAGING-CORP--le".
        for (char& c : name)
            c = c == ' ' || c == '.' ? '-' : c;
        s.Write("exif", name + "-le", ExifTiff(maker, 0, 0, false));
        s.Write("exif", name + "-be-thumbnail", ExifTiff(maker, 16, 12, true));
    }
}
}  // namespace seeds
