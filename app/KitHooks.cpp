/*
 * Forwards the kit's allocation hooks to the C allocator, after compile-time checks of their
 * signatures.
 */
#include "KitHooks.h"

#include "imagekit/ImageKit.h"

#include <cstdlib>
#include <type_traits>

// The hooks must keep the kit's hook types.
static_assert(std::is_same<decltype(&kitMalloc), GflMallocHook>::value, "malloc hook type");
static_assert(std::is_same<decltype(&kitRealloc), GflReallocHook>::value, "realloc hook type");
static_assert(std::is_same<decltype(&kitFree), GflFreeHook>::value, "free hook type");

void* kitMalloc(size_t size, const char*)
{
    return std::malloc(size);
}

void* kitRealloc(void* ptr, size_t size)
{
    // On failure this returns null and the old block stays allocated.
    return std::realloc(ptr, size);
}

void kitFree(void* ptr, const char*)
{
    std::free(ptr);
}
