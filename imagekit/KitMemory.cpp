// Allocation hooks and library start-up.
#include "imagekit/ImageKit.h"
#include "imagekit/Metadata.h"
#include "imagekit/TiffHandlers.h"

#include <cstdlib>
#include <cstring>

namespace
{
void* DefaultMalloc(size_t size, const char*)
{
    return std::malloc(size);
}

void* DefaultRealloc(void* ptr, size_t size)
{
    return std::realloc(ptr, size);
}

void DefaultFree(void* ptr, const char*)
{
    std::free(ptr);
}

// Set once at start-up, before other threads use the kit, then only read.
GflMallocHook g_malloc = DefaultMalloc;
GflReallocHook g_realloc = DefaultRealloc;
GflFreeHook g_free = DefaultFree;
const char* g_context = nullptr;
}  // namespace

// Takes either all three hooks or none, so that a block is never made by one allocator and
// released by another. A mixed set is refused before any global changes.
GflError InitLibrary(GflMallocHook mallocHook, GflReallocHook reallocHook, GflFreeHook freeHook,
                     void* userParam)
{
    const bool none = !mallocHook && !reallocHook && !freeHook;
    const bool all = mallocHook && reallocHook && freeHook;
    if (!none && !all)
        return GFL_ERROR_BAD_PARAMETERS;
    g_malloc = all ? mallocHook : DefaultMalloc;
    g_realloc = all ? reallocHook : DefaultRealloc;
    g_free = all ? freeHook : DefaultFree;
    // Handed to the malloc and free hooks on each call; the realloc hook has no parameter for it.
    g_context = static_cast<const char*>(userParam);
    imagekit::InstallQuietTiffHandlers();
    imagekit::InitMetadata();
    return GFL_NO_ERROR;
}

void EnableLzw(bool)
{
}

void* KitMalloc(size_t size)
{
    // A request for 0 bytes becomes 1, so a null result means failure and not an empty block.
    return g_malloc(size ? size : 1, g_context);
}

void* KitCalloc(size_t count, size_t size)
{
    // Dividing avoids the overflow that count * size could have; a wrapped product would yield a
    // block smaller than the caller believes.
    if (size && count > SIZE_MAX / size)
        return nullptr;
    void* p = KitMalloc(count * size);
    if (p)
        std::memset(p, 0, count * size);
    return p;
}

void* KitRealloc(void* ptr, size_t size)
{
    // realloc with size 0 may free the block and return null, which a caller would take for a
    // failure with the old block still alive.
    return g_realloc(ptr, size ? size : 1);
}

void KitFree(void* ptr)
{
    if (ptr)
        g_free(ptr, g_context);
}
