// Making, checking and releasing bitmap records inside the kit.
#pragma once

#include "imagekit/ImageKit.h"

#include <cstdint>

namespace imagekit
{
// Bytes of one row of width pixels before alignment.
int64_t RowBytes(GflBitmapType type, int64_t width, int bits);

// Bytes per line once rows are aligned to align bytes (values below 1 mean 1).
int64_t AlignedRowBytes(GflBitmapType type, int64_t width, int bits, int align);

// A new record with uninitialised pixel rows (zeroed with clear): the record,
// its rows and, for GFL_COLORS, a zeroed colour map, all from the hooks.
// GFL_ERROR_BAD_PARAMETERS for an unknown type, a depth the type cannot have or
// a size below 1; GFL_ERROR_NO_MEMORY when the pixel block would reach 2^31
// bytes or an allocation fails. Nothing is left behind on failure.
GflError NewBitmap(GflBitmapType type, int32_t width, int32_t height, int bits, int align, bool clear,
                   GflBitmap** out);

// GFL_ERROR_BAD_BITMAP unless the record is one the kit can read: known type,
// matching components and depth, pixel rows present and long enough.
GflError CheckBitmap(const GflBitmap* bitmap);

// Moves the pixel rows and layout fields of from into to and releases from's
// record; to keeps its comment, metadata, name and placement.
void ReplaceContents(GflBitmap* to, GflBitmap* from);
}  // namespace imagekit
