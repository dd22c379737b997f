// Bounded little-endian readers over a parsed SWF body, and the bit reader
// for the frame-size RECT.
#include "export/SwfInternal.h"

#include <cstring>

namespace
{
// The bit reader is process-wide: one parse at a time.
uint8_t g_bitByte = 0;
// Bits of g_bitByte not yet handed out; they are its low ones.
uint32_t g_bitsLeft = 0;

bool Available(const SwfMovie* movie, uint64_t count)
{
    // The 64-bit sum can't wrap, so a huge count taken from the file fails instead of passing.
    return uint64_t(movie->cursor) + count <= movie->dataLength;
}
}  // namespace

bool swfReadU8(SwfMovie* movie, uint8_t* value)
{
    if (!Available(movie, 1))
        return false;
    *value = movie->data[movie->cursor];
    movie->cursor += 1;
    return true;
}

bool swfReadU16(SwfMovie* movie, uint16_t* value)
{
    if (!Available(movie, 2))
        return false;
    const uint8_t* p = movie->data + movie->cursor;
    *value = uint16_t(p[0] | (p[1] << 8));
    movie->cursor += 2;
    return true;
}

bool swfReadU32(SwfMovie* movie, uint32_t* value)
{
    if (!Available(movie, 4))
        return false;
    const uint8_t* p = movie->data + movie->cursor;
    *value = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    movie->cursor += 4;
    return true;
}

bool swfSkip(SwfMovie* movie, uint32_t count)
{
    if (!Available(movie, count))
        return false;
    movie->cursor += count;
    return true;
}

const uint8_t* swfCursor(const SwfMovie* movie)
{
    return movie->data + movie->cursor;
}

bool swfReadUBits(SwfMovie* movie, uint32_t count, bool reset, uint32_t* value)
{
    *value = 0;
    if (reset || count == 0)
    {
        // Drops the rest of the current byte. The cursor already stands behind it, so the next
        // read starts on a byte boundary.
        g_bitByte = 0;
        g_bitsLeft = 0;
        return true;
    }
    if (count > 32)
        return false;
    uint64_t result = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (g_bitsLeft == 0)
        {
            if (!swfReadU8(movie, &g_bitByte))
                return false;
            g_bitsLeft = 8;
        }
        --g_bitsLeft;
        // With the byte 0x78 (01111000), a count of 5 gives 01111 = 15 and leaves three bits for
        // the next call.
        result = (result << 1) | ((g_bitByte >> g_bitsLeft) & 1u);
    }
    *value = uint32_t(result);
    return true;
}

bool swfReadSBits(SwfMovie* movie, uint32_t count, int32_t* value)
{
    uint32_t bits = 0;
    if (!swfReadUBits(movie, count, false, &bits))
        return false;
    int64_t v = bits;
    // A set top bit means a negative number: five bits 11111 give 31 - 32 = -1, and 10000 give 16
    // - 32 = -16. The sum is done in 64 bits because for a count of 32 the value subtracted is
    // 2^32.
    if (count > 0 && count <= 32 && ((bits >> (count - 1)) & 1u))
        v -= int64_t(1) << count;
    *value = int32_t(v);
    return true;
}

int64_t swfFindBytes(const uint8_t* buffer, size_t bufferLength, const uint8_t* pattern, size_t patternLength)
{
    if (patternLength == 0 || patternLength > bufferLength)
        return -1;
    const size_t last = bufferLength - patternLength;
    for (size_t i = 0; i <= last; ++i)
    {
        // Jumps to the next place where the first byte matches. The range searched ends at last,
        // so memcmp has patternLength bytes left to compare.
        const void* hit = std::memchr(buffer + i, pattern[0], last - i + 1);
        if (!hit)
            return -1;
        i = size_t(static_cast<const uint8_t*>(hit) - buffer);
        if (std::memcmp(buffer + i, pattern, patternLength) == 0)
            return int64_t(i);
    }
    return -1;
}
