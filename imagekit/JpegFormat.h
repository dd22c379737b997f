// JPEG details shared with the tests and with the TIFF reader.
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

// Whether a JPEG stream in memory, read after the table stream `tables` when
// tablesSize is not 0 (as TIFF keeps them), decodes with every block from its
// own data: no libjpeg warning but those that say nothing of the pixels
// (stray bytes between segments, say), and an end of data only after the
// last block of a single Huffman-coded scan (a missing end marker), nor a
// marker in a single arithmetic-coded scan with whole rows of blocks to come.
// libjpeg's standard error handling, which libtiff's JPEG codec uses, passes
// on only the first warning of a stream; this check hears every one.
bool JpegStreamIsWhole(const uint8_t* tables, size_t tablesSize, const uint8_t* data, size_t size);

// Whether the head of a JPEG stream (its first bytes are enough) has an
// arithmetic-coded frame, or does not show its frame header before a scan or
// its end: libjpeg's arithmetic decoder meets a marker in its data unwarned.
bool JpegMayCodeArithmetically(const uint8_t* data, size_t size);
}  // namespace imagekit
