// Locating the JPEG thumbnail inside an EXIF block. Every offset is checked
// against the block, which comes straight from the file.
#include "imagekit/JpegFormat.h"

#include <cstring>

namespace imagekit
{
namespace
{
// Bounds-checked reads in the block's byte order. Offsets count from the TIFF header, not from the
// start of the EXIF block.
struct TiffView
{
    const uint8_t* base;
    size_t size;
    bool bigEndian;

    bool u16(size_t at, uint32_t* v) const
    {
        // Comparing the remaining room avoids computing at + 2, which could wrap for a huge
        // offset.
        if (at > size || size - at < 2)
            return false;
        *v = bigEndian ? (base[at] << 8 | base[at + 1]) : (base[at] | base[at + 1] << 8);
        return true;
    }
    bool u32(size_t at, uint32_t* v) const
    {
        if (at > size || size - at < 4)
            return false;
        const uint8_t* p = base + at;
        *v = bigEndian ? (uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
                       : (uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
        return true;
    }
};
}  // namespace

// Follows the first directory's link to the second and takes the thumbnail's place from there. The
// outputs are written only on success, and the offset counts from the start of block: a TIFF
// offset of 200 gives 206.
bool FindExifThumbnail(const uint8_t* block, size_t size, size_t* offset, size_t* length)
{
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    // 14 bytes are the 6-byte prefix and the 8-byte TIFF header.
    if (!block || size < 14 || std::memcmp(block, kExif, 6) != 0)
        return false;
    TiffView t{block + 6, size - 6, false};
    if (t.base[0] == 'M' && t.base[1] == 'M')
        t.bigEndian = true;
    else if (!(t.base[0] == 'I' && t.base[1] == 'I'))
        return false;
    uint32_t magic = 0, ifd0 = 0, count0 = 0, ifd1 = 0, count1 = 0;
    if (!t.u16(2, &magic) || magic != 42 || !t.u32(4, &ifd0) || !t.u16(ifd0, &count0))
        return false;
    // The link follows a 2-byte count and 12 bytes an entry: a directory at 8 with 3 entries has
    // it at 46. Zero means no second directory.
    if (!t.u32(size_t(ifd0) + 2 + size_t(count0) * 12, &ifd1) || ifd1 == 0 || ifd1 == ifd0 ||
        !t.u16(ifd1, &count1))
        return false;
    uint32_t start = 0, bytes = 0;
    for (uint32_t i = 0; i < count1; ++i)
    {
        // An entry has its tag at 0 and its value at 8.
        const size_t entry = size_t(ifd1) + 2 + size_t(i) * 12;
        uint32_t tag = 0, value = 0;
        if (!t.u16(entry, &tag) || !t.u32(entry + 8, &value))
            return false;
        if (tag == 0x0201)
            start = value;
        else if (tag == 0x0202)
            bytes = value;
    }
    // At least 4 bytes inside the block also make the two-byte marker test below stay in bounds.
    if (start == 0 || bytes < 4 || start > t.size || t.size - start < bytes)
        return false;
    // JPEG data starts with the marker FF D8.
    if (t.base[start] != 0xFF || t.base[start + 1] != 0xD8)
        return false;
    *offset = 6 + size_t(start);
    *length = bytes;
    return true;
}
}  // namespace imagekit
