/*
 * Keeps the picture formats in one constant table and answers lookups into it by position, name or
 * file extension. A format's index is its row's position, so FormatIndexByName gives a number that
 * FormatAt turns back into a row. Nothing here changes after start-up, and the row pointers stay
 * valid for the whole run.
 */
#include "imagekit/FormatTable.h"

#include <cstring>
#include <strings.h>

namespace imagekit
{
namespace
{
// Rows keep their places: indexes are handed out by FormatIndexByName, which
// answers a name with its first row.
const FormatRow kFormats[] = {
    {kTryByContent, "jpeg", "JPEG File Interchange Format", "jpg jpeg jpe jfif", IsJpeg, MakeJpegReader, WriteJpeg},
    {kTryByContent, "png", "Portable Network Graphics", "png", IsPng, MakePngReader, WritePng},
    {kTryByContent, "tiff", "Tagged Image File Format", "tif tiff", IsTiff, MakeTiffReader, WriteTiff},
    {kTryByContent, "hdri", "HDRI", "hdr hdri", nullptr, nullptr, nullptr, HdrLoad, HdrSave, HdrFormatTypes},
    {kTryByContent, "exr", "OpenEXR", "exr", nullptr, nullptr, nullptr, ExrLoad, ExrSave, ExrFormatTypes},
    {kTryByContent, "psd", "Adobe Photoshop", "psd", nullptr, nullptr, nullptr, PsdLoad, PsdSave, PsdFormatTypes},
    {kTryByContent, "psb", "Adobe Photoshop (bis)", "psb", nullptr, nullptr, nullptr, PsbLoad, PsbSave,
     PsdFormatTypes},
    {0, "raw", "Camera raw", "arw crw cr2 raf nef dng srf sr2 orf mrw pef mef mos", nullptr, MakeRawReader, nullptr},
    // The same reader once more, as the format's second entry.
    {kTryByContent, "hdri", "HDRI", "hdr hdri", nullptr, nullptr, nullptr, HdrLoad},
};
// Zero-based place of the "raw" row above; a row inserted or removed before it must change this
// number too.
constexpr int kRawRow = 7;
}  // namespace

int FormatCount()
{
    return int(sizeof(kFormats) / sizeof(kFormats[0]));
}

bool FormatRow::lists(const char* extension) const
{
    if (!extension || !*extension || !extensions)
        return false;
    const size_t n = std::strlen(extension);
    for (const char* p = extensions; *p;)
    {
        const char* end = std::strchr(p, ' ');
        const size_t length = end ? size_t(end - p) : std::strlen(p);
        // Equal lengths are required first: "tif" would otherwise match the first three letters of
        // "tiff". A leading dot counts as well, so ".png" (4) never matches "png" (3).
        if (length == n && strncasecmp(p, extension, n) == 0)
            return true;
        p += length;
        while (*p == ' ')
            ++p;
    }
    return false;
}

int RawFormatIndex()
{
    return kRawRow;
}

const FormatRow* FormatAt(int index)
{
    // A negative index, such as the -1 of a failed name lookup, gives null.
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
        // A row that neither reads nor writes is passed over, and a later row of the same name can
        // still answer.
        if (strcasecmp(row->name, name) == 0 && (row->reads() || row->writes()))
            return i;
    }
    return -1;
}
