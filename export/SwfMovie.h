// The SWF container: reads a compressed SWF file ("CWS") from memory into a
// list of tags, stores data under class names the file already binds, appends
// data frames copied from the file's last frame, and writes the result back as
// a compressed SWF file.
//
// Plain functions over two plain records, allocated with the C heap. The code
// never calls zlib itself: it compresses and decompresses through the two
// process-wide routines installed once with swfSetCompressors (zlib's
// compress2 and uncompress).
//
// Every read of outside bytes is bounded: a damaged file makes swfOpen return
// null and an edit or a build return false, leaving the movie unchanged. Sizes
// are computed in 64 bits; a file, a tag body or the uncompressed output over
// 2^32 - 1 bytes, or a data-frame name over 65,535 bytes, is refused.
//
// Life of a movie: swfOpen -> any number of swfSetSymbolData / swfAddDataFrame
// -> swfGetData (builds it; later edits fail, later gets hand out the same
// buffers) -> swfFree. The bit reader and the routines are process-wide, so one
// parse runs at a time.
#pragma once

#include <cstdint>

struct SwfTag
{
    uint16_t code;
    uint32_t length;
    bool owned;     // false: body points into the movie's parsed body
    uint8_t* body;  // null for a tag without body
    SwfTag* previous;
    SwfTag* next;
};

struct SwfMovie
{
    uint32_t dataLength;
    uint8_t* data;  // parsed: the body (file from offset 8); built: the compressed file
    uint32_t uncompressedLength;
    uint8_t* uncompressed;  // built: the whole file uncompressed, under "FWS"
    uint32_t cursor;        // read offset into the body
    uint32_t version;
    uint32_t declaredLength;  // file length the header states; never written back
    uint32_t frameSizeBytes;
    uint8_t frameSize[20];    // the frame-size RECT exactly as read
    uint32_t rectBits;        // decoded RECT, for reference only
    int32_t xMin, xMax, yMin, yMax;
    uint32_t frameRate;   // the header's 16-bit value, not interpreted
    uint32_t frameCount;
    SwfTag* tags;         // the list ends with the End tag
};

// zlib's compress2 and uncompress: 0 means success.
using SwfCompressFunction = int (*)(unsigned char* dest, unsigned long* destLength, const unsigned char* source,
                                    unsigned long sourceLength, int level);
using SwfUncompressFunction = int (*)(unsigned char* dest, unsigned long* destLength, const unsigned char* source,
                                      unsigned long sourceLength);

// Tag codes the container works with.
enum SwfTagCode : uint16_t
{
    kSwfEnd = 0,
    kSwfShowFrame = 1,
    kSwfFrameLabel = 43,
    kSwfSymbolClass = 76,
    kSwfDoABC = 82,
    kSwfDefineBinaryData = 87,
};

void swfSetCompressors(SwfCompressFunction compress, SwfUncompressFunction uncompress);

// Parses a copy of the file; null when it is not a well-formed "CWS" file. The
// buffer is only read during the call.
SwfMovie* swfOpen(const uint8_t* buffer, uint32_t length);

// Replaces the data of the DefineBinaryData tag that the first SymbolClass tag
// binds to name, compressed at level 9.
bool swfSetSymbolData(SwfMovie* movie, const char* name, const uint8_t* data, uint32_t length);

// Adds data under name as a new data frame (the first one fills the file's
// empty placeholder). Up to 10,000 data frames.
bool swfAddDataFrame(SwfMovie* movie, const char* name, const uint8_t* data, uint32_t length);

// Builds the compressed file and hands out its bytes (and, when asked, the
// uncompressed file). The buffers stay owned by the movie.
bool swfGetData(SwfMovie* movie, uint8_t** data, uint32_t* length, uint8_t** uncompressed = nullptr,
                uint32_t* uncompressedLength = nullptr);

// Releases the movie, its buffers and its tags; null is ignored.
void swfFree(SwfMovie* movie);
