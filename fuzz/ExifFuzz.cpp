// The EXIF block of a picture: the kit's two lists of it (tags with value
// texts, stored entries), the search for its JPEG thumbnail, and the picture
// description's shooting information and lens kind made from the lists. The
// input is the TIFF structure that follows "Exif\0\0" in a file.
#include "ExifBlock.h"
#include "FuzzSupport.h"

#include "imagefiles/ImageDef.h"
#include "imagekit/ImageKit.h"
#include "imagekit/JpegFormat.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    GflBitmap* b = fuzz::RecordWithExif(data, size);
    if (!b)
        return 0;
    GflExifTagList* tags = GetExifTags(b, 1);
    GflExifEntryList* entries = GetExifEntries(b);
    GflExifTagList* plain = GetExifTags(b, 0);

    size_t offset = 0, length = 0;
    if (imagekit::FindExifThumbnail(b->MetaData->Data, b->MetaData->Size, &offset, &length) &&
        (offset > b->MetaData->Size || length > b->MetaData->Size - offset))
        fuzz::Unsound("the EXIF thumbnail lies outside its block");

    if (tags)
    {
        ImageDef d;
        d.ParseShootingInformation(tags, entries);
        const ShootingInformation s = d.GetShootingInformation();
        // The panorama takes its field of view from these.
        if (std::isnan(s.ev) || !std::isfinite(s.fov[0]) || !std::isfinite(s.fov[1]) || !std::isfinite(s.fov[2]))
            fuzz::Unsound("shooting information with a value that is not a number");
        ImageDef::IsFisheyeLens(s.maker, s.lensIdentifier);
    }
    FreeExifTags(tags);
    FreeExifTags(plain);
    FreeExifEntries(entries);
    FreeBitmap(b);
    return 0;
}
