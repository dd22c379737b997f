// The steps behind the SWF container's public operations, and the bounded
// readers over a parsed body. Every reader advances the cursor only on success
// and fails (false) instead of reading past the body's end.
#pragma once

#include "export/SwfMovie.h"

#include <cstddef>
#include <cstdint>

// The installed routines (null until swfSetCompressors).
SwfCompressFunction swfCompressor();
SwfUncompressFunction swfUncompressor();

bool swfParse(SwfMovie* movie, const uint8_t* buffer, uint32_t length);
bool swfInflate(SwfMovie* movie, const uint8_t* buffer, uint32_t length);
bool swfReadHeader(SwfMovie* movie);
bool swfReadTags(SwfMovie* movie);
bool swfInsertDataFrame(SwfMovie* movie, const char* name, const uint8_t* data, uint32_t length);
bool swfReplaceSymbolData(SwfMovie* movie, const char* name, const uint8_t* data, uint32_t length);
bool swfWrite(SwfMovie* movie);

// Gives tag a newly allocated DefineBinaryData body in the data-frame layout:
// id, 4 zero bytes, 16-bit name length, name, 32-bit data length, 8 zero
// bytes, data. Does not release a previous body. False, with tag untouched,
// when the name exceeds 65,535 bytes, the body 2^32 - 1 bytes, or memory.
bool swfMakeBinaryDataTag(SwfTag* tag, uint16_t id, const char* name, const uint8_t* data, uint32_t length);

bool swfReadU8(SwfMovie* movie, uint8_t* value);
bool swfReadU16(SwfMovie* movie, uint16_t* value);
bool swfReadU32(SwfMovie* movie, uint32_t* value);
bool swfSkip(SwfMovie* movie, uint32_t count);
const uint8_t* swfCursor(const SwfMovie* movie);
// count bits (up to 32), most significant first; reset (or count 0) clears the
// bit reader and gives 0.
bool swfReadUBits(SwfMovie* movie, uint32_t count, bool reset, uint32_t* value);
bool swfReadSBits(SwfMovie* movie, uint32_t count, int32_t* value);

// Offset of the first occurrence of pattern in buffer, or -1.
int64_t swfFindBytes(const uint8_t* buffer, size_t bufferLength, const uint8_t* pattern, size_t patternLength);

// Bytes a compressor may need for length input bytes: length x 1.2 + 256.
uint64_t swfCompressBound(uint64_t length);
