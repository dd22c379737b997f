// Metadata blocks of picture files, read through exiv2.
#pragma once

#include "imagekit/ImageKit.h"

namespace imagekit
{
// Readies exiv2 once (its log muted, its XMP parser initialised); later
// calls do nothing. Safe from several threads.
void InitMetadata();

// Attaches the EXIF, IPTC and ICC blocks of the file open on fd (the path
// only names it in messages) to the record's list. For
// TIFF-structured files (TIFF, raw) the tags that lay out the pixels are
// left out of the EXIF block, so that a plain TIFF has none. A file exiv2
// cannot read, or a damaged block, attaches nothing; this never fails.
void AttachMetadata(int fd, const char* path, GflBitmap* bitmap, bool tiffStructured);

// The first block of that kind, or null.
const GflMetaData* FindMetadata(const GflBitmap* bitmap, uint32_t kind);
}  // namespace imagekit
