#include "imagekit/FormatTable.h"

#include <strings.h>

namespace imagekit
{
namespace
{
// Rows keep their places: indexes are handed out by FormatIndexByName. The
// rows without code are filled by the format modules that read and write
// Radiance, OpenEXR and Photoshop files.
const FormatRow kFormats[] = {
    {"jpeg", "JPEG File Interchange Format", IsJpeg, MakeJpegReader, WriteJpeg},
    {"png", "Portable Network Graphics", IsPng, MakePngReader, WritePng},
    {"tiff", "Tagged Image File Format", IsTiff, MakeTiffReader, WriteTiff},
    {"hdri", "Radiance HDR", nullptr, nullptr, nullptr},
    {"exr", "OpenEXR", nullptr, nullptr, nullptr},
    {"psd", "Photoshop Document", nullptr, nullptr, nullptr},
    {"psb", "Photoshop Large Document", nullptr, nullptr, nullptr},
    {"raw", "Camera raw", nullptr, MakeRawReader, nullptr},
};
constexpr int kRawRow = 7;
}  // namespace

int FormatCount()
{
    return int(sizeof(kFormats) / sizeof(kFormats[0]));
}

int RawFormatIndex()
{
    return kRawRow;
}

const FormatRow* FormatAt(int index)
{
    return index >= 0 && index < FormatCount() ? &kFormats[index] : nullptr;
}
}  // namespace imagekit

int32_t FormatIndexByName(const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < imagekit::FormatCount(); ++i)
    {
        const imagekit::FormatRow* row = imagekit::FormatAt(i);
        if (strcasecmp(row->name, name) == 0 && (row->makeReader || row->write))
            return i;
    }
    return -1;
}
