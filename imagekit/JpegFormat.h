// JPEG details shared with the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imagekit
{
// The numerator (1 to 8, over 8) of the smallest DCT scale whose output,
// rounded up as the decoder rounds it, still covers wantWidth x wantHeight;
// 8 (no scaling) for a picture with a side shorter than one 8-pixel block.
int ChooseJpegScale(int width, int height, int wantWidth, int wantHeight);

// Finds the JPEG thumbnail that an EXIF block ("Exif\0\0" and a TIFF
// structure, as an APP1 segment carries it) points at in its second image
// directory. Sets offset and length within the block; false when there is
// none or the block is damaged.
bool FindExifThumbnail(const uint8_t* block, size_t size, size_t* offset, size_t* length);
}  // namespace imagekit
