// Opening, parsing, building and releasing a SWF movie.
#include "export/SwfInternal.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Without g_uncompress swfInflate fails; without g_compress swfWrite and swfReplaceSymbolData
// fail.
SwfCompressFunction g_compress = nullptr;
SwfUncompressFunction g_uncompress = nullptr;

constexpr uint64_t kMax32 = 0xFFFFFFFFu;
// Deflate expands at most 1032 to 1; a larger declared length is a lie that
// must not size the buffer.
constexpr uint64_t kMaxInflateRatio = 1032;

// Keeps the low 16 bits of v, which PutU32 relies on for its lower half.
void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

uint64_t TagSize(const SwfTag* tag)
{
    // A length under 63 fits in the 2-byte header; from 63 on a 32-bit length follows, 6 bytes in
    // all. A 62-byte body takes 64 bytes, a 63-byte one 69. This must agree with what swfWrite
    // puts out, because its buffer is sized from here.
    return (tag->length < 63 ? 2u : 6u) + uint64_t(tag->length);
}
}  // namespace

void swfSetCompressors(SwfCompressFunction compress, SwfUncompressFunction uncompress)
{
    g_compress = compress;
    g_uncompress = uncompress;
}

SwfCompressFunction swfCompressor()
{
    return g_compress;
}

SwfUncompressFunction swfUncompressor()
{
    return g_uncompress;
}

uint64_t swfCompressBound(uint64_t length)
{
    return length + length / 5 + 256;
}

SwfMovie* swfOpen(const uint8_t* buffer, uint32_t length)
{
    // Zeroed pointers let swfFree release the movie whichever step of the parse failed.
    auto* movie = static_cast<SwfMovie*>(std::calloc(1, sizeof(SwfMovie)));
    if (!movie)
        return nullptr;
    if (!swfParse(movie, buffer, length))
    {
        swfFree(movie);
        return nullptr;
    }
    return movie;
}

bool swfParse(SwfMovie* movie, const uint8_t* buffer, uint32_t length)
{
    uint32_t unused = 0;
    // An earlier parse that failed may have left bits in the process-wide reader.
    swfReadUBits(movie, 0, true, &unused);
    return swfInflate(movie, buffer, length) && swfReadHeader(movie) && swfReadTags(movie);
}

bool swfInflate(SwfMovie* movie, const uint8_t* buffer, uint32_t length)
{
    movie->dataLength = 0;
    if (!buffer || length < 8 || std::memcmp(buffer, "CWS", 3) != 0 || !g_uncompress)
        return false;
    movie->version = buffer[3];
    movie->declaredLength = uint32_t(buffer[4]) | (uint32_t(buffer[5]) << 8) | (uint32_t(buffer[6]) << 16) |
                            (uint32_t(buffer[7]) << 24);
    // The declared length includes the 8 header bytes; a smaller value would wrap in the
    // subtraction below.
    if (movie->declaredLength < 8)
        return false;
    const uint64_t compressed = length - 8u;
    uint64_t capacity = movie->declaredLength - 8u;
    // With 100 compressed bytes the buffer is at most 1032 * 100 + 64 = 103,264 bytes, whatever
    // length the header declares.
    if (capacity > kMaxInflateRatio * compressed + 64)
        capacity = kMaxInflateRatio * compressed + 64;
    // One spare byte keeps the allocation non-empty for a declared length of 8.
    auto* body = static_cast<uint8_t*>(std::malloc(size_t(capacity) + 1));
    if (!body)
        return false;
    unsigned long size = static_cast<unsigned long>(capacity);
    if (g_uncompress(body, &size, buffer + 8, static_cast<unsigned long>(compressed)) != 0 || size > capacity)
    {
        std::free(body);
        return false;
    }
    std::free(movie->data);
    movie->data = body;
    // The routine has set size to the bytes it produced, which may be fewer than declared; the
    // readers are bounded by this value.
    movie->dataLength = uint32_t(size);
    movie->cursor = 0;
    return true;
}

bool swfReadHeader(SwfMovie* movie)
{
    const uint32_t start = movie->cursor;
    uint32_t bits = 0;
    uint32_t unused = 0;
    swfReadUBits(movie, 0, true, &unused);
    // Five bits give the width of the four signed fields that follow. Width 15 makes 5 + 4 * 15 =
    // 65 bits, or 9 bytes; the largest width, 31, makes 129 bits, or 17 bytes, so the raw copy
    // below fits frameSize.
    if (!swfReadUBits(movie, 5, false, &bits) || !swfReadSBits(movie, bits, &movie->xMin) ||
        !swfReadSBits(movie, bits, &movie->xMax) || !swfReadSBits(movie, bits, &movie->yMin) ||
        !swfReadSBits(movie, bits, &movie->yMax))
        return false;
    movie->rectBits = bits;
    // The rest of the RECT's last byte is padding.
    swfReadUBits(movie, 0, true, &unused);
    movie->frameSizeBytes = movie->cursor - start;
    std::memcpy(movie->frameSize, movie->data + start, movie->frameSizeBytes);
    uint16_t rate = 0;
    uint16_t count = 0;
    if (!swfReadU16(movie, &rate) || !swfReadU16(movie, &count))
        return false;
    movie->frameRate = rate;
    movie->frameCount = count;
    return true;
}

bool swfReadTags(SwfMovie* movie)
{
    SwfTag* last = movie->tags;
    while (last && last->next)
        last = last->next;
    for (;;)
    {
        uint16_t header = 0;
        if (!swfReadU16(movie, &header))
            return false;  // no End tag
        auto* tag = static_cast<SwfTag*>(std::calloc(1, sizeof(SwfTag)));
        if (!tag)
            return false;
        // The tag is linked before its fields are read, so swfFree also releases a tag at which
        // the parse stops.
        tag->previous = last;
        (last ? last->next : movie->tags) = tag;
        last = tag;
        // A zero header is code 0 with length 0, the End tag. It stays in the list as the last
        // tag, and bytes behind it are not read.
        if (header == 0)
            return true;
        // The upper 10 bits are the code and the lower 6 the length: 0x0040 is code 1 without a
        // body. A length of 63 means that the real one follows in 32 bits.
        tag->code = uint16_t(header >> 6);
        tag->length = header & 63u;
        if (tag->length == 63 && !swfReadU32(movie, &tag->length))
            return false;
        if (tag->length > 0)
            tag->body = movie->data + movie->cursor;
        // Fails unless the whole body lies inside the parsed data.
        if (!swfSkip(movie, tag->length))
            return false;
    }
}

bool swfWrite(SwfMovie* movie)
{
    // A set uncompressed pointer marks a built movie. The first build releases the bytes that
    // unowned tags point to, so a second pass must not run.
    if (!g_compress || !movie->tags || movie->uncompressed)
        return false;
    // The 12 bytes are the 8-byte file header, the frame rate and the frame count.
    uint64_t size = 12 + uint64_t(movie->frameSizeBytes);
    for (const SwfTag* tag = movie->tags; tag; tag = tag->next)
        size += TagSize(tag);
    if (size > kMax32)
        return false;
    const uint64_t capacity = 8 + swfCompressBound(size - 8);
    auto* plain = static_cast<uint8_t*>(std::malloc(size_t(size)));
    auto* packed = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
    if (!plain || !packed)
    {
        std::free(plain);
        std::free(packed);
        return false;
    }

    uint8_t* p = plain;
    std::memcpy(p, "CWS", 3);
    p[3] = uint8_t(movie->version);
    // The header states the uncompressed length, in the compressed file too.
    PutU32(p + 4, uint32_t(size));
    p += 8;
    std::memcpy(p, movie->frameSize, movie->frameSizeBytes);
    p += movie->frameSizeBytes;
    PutU16(p, movie->frameRate);
    PutU16(p + 2, movie->frameCount);
    p += 4;
    for (const SwfTag* tag = movie->tags; tag; tag = tag->next)
    {
        if (tag->length < 63)
        {
            PutU16(p, uint32_t(tag->code << 6) | tag->length);
            p += 2;
        }
        else
        {
            PutU16(p, uint32_t(tag->code << 6) | 63u);
            PutU32(p + 2, tag->length);
            p += 6;
        }
        if (tag->length > 0)
            std::memcpy(p, tag->body, tag->length);
        p += tag->length;
    }

    unsigned long packedSize = static_cast<unsigned long>(capacity - 8);
    if (g_compress(packed + 8, &packedSize, plain + 8, static_cast<unsigned long>(size - 8), 9) != 0 ||
        packedSize > capacity - 8 || packedSize + 8 > kMax32)
    {
        std::free(plain);
        std::free(packed);
        return false;
    }
    // The header is copied while plain still begins with "CWS"; only then is plain turned into the
    // "FWS" file.
    std::memcpy(packed, plain, 8);
    plain[0] = 'F';
    std::free(movie->uncompressed);
    movie->uncompressed = plain;
    movie->uncompressedLength = uint32_t(size);
    // Unowned tag bodies point into this block. They were copied to plain above and must not be
    // read from here on.
    std::free(movie->data);
    movie->data = packed;
    movie->dataLength = uint32_t(packedSize + 8);
    return true;
}

bool swfGetData(SwfMovie* movie, uint8_t** data, uint32_t* length, uint8_t** uncompressed,
                uint32_t* uncompressedLength)
{
    if (!movie || !data || !length)
        return false;
    // Building releases the parsed body the read tags point into: a movie is
    // built once, and later calls hand out the same result.
    if (!movie->uncompressed && !swfWrite(movie))
        return false;
    *data = movie->data;
    *length = movie->dataLength;
    if (uncompressed)
        *uncompressed = movie->uncompressed;
    if (uncompressedLength)
        *uncompressedLength = movie->uncompressedLength;
    return true;
}

void swfFree(SwfMovie* movie)
{
    if (!movie)
        return;
    SwfTag* tag = movie->tags;
    while (tag)
    {
        SwfTag* next = tag->next;
        // Unowned bodies are part of movie->data, which is freed once after the loop.
        if (tag->owned)
            std::free(tag->body);
        std::free(tag);
        tag = next;
    }
    std::free(movie->data);
    std::free(movie->uncompressed);
    std::free(movie);
}
