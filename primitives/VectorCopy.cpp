#include "primitives/VectorCopy.h"

#include <cstring>

uint8_t* CopyBytes(const uint8_t* src, uint8_t* dst, int32_t byteCount)
{
    if (byteCount < 1)
        return dst;
    const uintptr_t s = reinterpret_cast<uintptr_t>(src);
    const uintptr_t d = reinterpret_cast<uintptr_t>(dst);
    const size_t n = static_cast<size_t>(byteCount);
    if (d <= s || d - s >= n) {
        // No overlap, or the destination lies below: an ascending copy is a move.
        std::memmove(dst, src, n);
        return dst;
    }
    // Destination above an overlapping source: the ascending loop repeats the
    // first (d - s) bytes. Chunks of that period never overlap themselves.
    const size_t period = d - s;
    for (size_t i = 0; i < n; i += period)
        std::memcpy(dst + i, src + i, n - i < period ? n - i : period);
    return dst;
}

PrimitiveStatus CopyVector32f(const float* src, float* dst, int32_t count)
{
    if (!src || !dst)
        return StatusNullPointerError;
    if (count < 1)
        return StatusSizeError;
    CopyBytes(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<uint8_t*>(dst), count * 4);
    return StatusNoError;
}

namespace {

PrimitiveStatus MoveElements(const void* src, void* dst, int32_t count, int32_t elementBytes)
{
    if (!src || !dst)
        return StatusNullPointerError;
    if (count < 1)
        return StatusSizeError;
    std::memmove(dst, src, static_cast<size_t>(count) * static_cast<size_t>(elementBytes));
    return StatusNoError;
}

} // namespace

PrimitiveStatus MoveVector16(const uint16_t* src, uint16_t* dst, int32_t count)
{
    return MoveElements(src, dst, count, 2);
}

PrimitiveStatus MoveVector32(const uint32_t* src, uint32_t* dst, int32_t count)
{
    return MoveElements(src, dst, count, 4);
}
