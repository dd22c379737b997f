// Camera raw seeds: small DNG files with an uncompressed preview, a JPEG
// preview and none, in several orientations.
#include "SeedMaker.h"

#include "imagekit/DngWriter.h"

namespace seeds
{
void WriteRawSeeds(const Seeds& s)
{
    struct Raw
    {
        const char* name;
        int previewWidth;
        uint16_t previewCompression;
        int orientation;
    };
    for (const Raw r : {Raw{"preview", 32, COMPRESSION_NONE, 1}, {"preview-jpeg", 32, COMPRESSION_JPEG, 6},
                        {"no-preview", 0, COMPRESSION_NONE, 0}, {"no-preview-rotated", 0, COMPRESSION_NONE, 8},
                        {"preview-mirrored", 32, COMPRESSION_NONE, 2}})
    {
        dngwriter::DngOptions o;
        o.rawWidth = 64;
        o.rawHeight = 48;
        o.previewWidth = r.previewWidth;
        o.previewHeight = r.previewWidth * 3 / 4;
        o.previewCompression = r.previewCompression;
        o.orientation = r.orientation;
        const std::string name = std::string(r.name) + ".dng";
        if (!dngwriter::WriteDng(s.Path("raw", name), o))
            s.Skipped("raw", name, "libtiff refused it");
    }
}
}  // namespace seeds
