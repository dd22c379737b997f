// 32-byte aligned allocation of blocks, images and work vectors.
#include "primitives/Primitives.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Gives out 32-byte aligned memory for blocks, 32-bit vectors and images, with sizes worked out in
// 64 bits and refused above this limit. Vector and image requests both end in AlignedMalloc, which
// hides the pointer from malloc just before the block it returns. AlignedFree reads it back from
// there, so these blocks must go to it or to its wrappers VectorFree and ImageFreeImpl, not to
// free.
constexpr int64_t ByteLimit = std::numeric_limits<int32_t>::max();

} // namespace

void* AlignedMalloc(int32_t byteCount)
{
    if (byteCount < 1)
        return nullptr;
    void* raw = std::malloc(static_cast<size_t>(byteCount) + 40u);
    if (!raw)
        return nullptr;
    // Adding 39 and rounding down leaves 8 to 39 bytes before the block: room for the saved
    // pointer, and within the 40 extra bytes. A raw address of 4112 gives 4128.
    const uintptr_t block = (reinterpret_cast<uintptr_t>(raw) + 39u) & ~uintptr_t(31);
    std::memcpy(reinterpret_cast<void*>(block - 8), &raw, sizeof raw);
    return reinterpret_cast<void*>(block);
}

void AlignedFree(void* block)
{
    if (!block)
        return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(block) - 8, sizeof raw);
    std::free(raw);
}

int32_t* VectorAlloc32s(int32_t count)
{
    // The largest count accepted is 536870911, which takes 2147483644 bytes; one more is refused.
    if (count < 1 || int64_t(count) * 4 > ByteLimit)
        return nullptr;
    return static_cast<int32_t*>(AlignedMalloc(count * 4));
}

void VectorFree(void* vector) { AlignedFree(vector); }

namespace prim::baseline {
namespace {

// Row step: the smallest multiple of 32 holding a row. Sizes are taken in 64
// bits; an image beyond the 32-bit byte limit is refused.
void* AllocateImage(int32_t width, int32_t height, int32_t* step, int32_t bytesPerPixel)
{
    if (!step)
        return nullptr;
    if (width < 1 || height < 1) {
        *step = 0;
        return nullptr;
    }
    // For example, 11 pixels of 3 bytes take 33 bytes, so the step is 64.
    const int64_t rowStep = (int64_t(width) * bytesPerPixel + 31) & ~int64_t(31);
    if (rowStep > ByteLimit) {
        *step = 0;
        return nullptr;
    }
    *step = static_cast<int32_t>(rowStep);
    const int64_t bytes = rowStep * height;
    // From here on a null result leaves the computed row size in step, unlike the refusals above,
    // so callers must test the pointer and not the step.
    if (bytes > ByteLimit)
        return nullptr;
    return AlignedMalloc(static_cast<int32_t>(bytes));
}

} // namespace

uint8_t* ImageAlloc8uC1Impl(int32_t width, int32_t height, int32_t* step)
{
    return static_cast<uint8_t*>(AllocateImage(width, height, step, 1));
}
uint8_t* ImageAlloc8uC3Impl(int32_t width, int32_t height, int32_t* step)
{
    return static_cast<uint8_t*>(AllocateImage(width, height, step, 3));
}
uint16_t* ImageAlloc16uC1Impl(int32_t width, int32_t height, int32_t* step)
{
    return static_cast<uint16_t*>(AllocateImage(width, height, step, 2));
}
uint16_t* ImageAlloc16uC3Impl(int32_t width, int32_t height, int32_t* step)
{
    return static_cast<uint16_t*>(AllocateImage(width, height, step, 6));
}
uint16_t* ImageAlloc16uC4Impl(int32_t width, int32_t height, int32_t* step)
{
    return static_cast<uint16_t*>(AllocateImage(width, height, step, 8));
}
int16_t* ImageAlloc16sC1Impl(int32_t width, int32_t height, int32_t* step)
{
    return static_cast<int16_t*>(AllocateImage(width, height, step, 2));
}
float* ImageAlloc32fC1Impl(int32_t width, int32_t height, int32_t* step)
{
    return static_cast<float*>(AllocateImage(width, height, step, 4));
}
float* ImageAlloc32fC3Impl(int32_t width, int32_t height, int32_t* step)
{
    return static_cast<float*>(AllocateImage(width, height, step, 12));
}
float* ImageAlloc32fC4Impl(int32_t width, int32_t height, int32_t* step)
{
    return static_cast<float*>(AllocateImage(width, height, step, 16));
}
void ImageFreeImpl(void* image) { AlignedFree(image); }

} // namespace prim::baseline
