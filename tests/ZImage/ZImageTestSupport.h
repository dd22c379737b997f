// Helpers of the container's tests: allocation hooks that count the kit's
// allocations and can refuse chosen ones (to reach the out-of-memory paths),
// catching a ZException, and comparing the pixels of two images.
#pragma once

#include "core/CaughtException.h"
#include "ZImage/ZImage.h"
#include "core/ZException.h"
#include "imagekit/ImageKit.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zimagetest
{
struct HookState
{
    int calls = 0;              // allocations asked for since installation
    int failCall = -1;          // refuse the allocation with this number (0 first)
    size_t failSize = SIZE_MAX; // refuse every allocation of this many bytes
};
inline HookState g_hooks;

inline void* CountingMalloc(size_t size, const char*)
{
    const int call = g_hooks.calls++;
    if (call == g_hooks.failCall || size == g_hooks.failSize)
        return nullptr;
    return std::malloc(size);
}
inline void* PlainRealloc(void* p, size_t size)
{
    return std::realloc(p, size);
}
inline void PlainFree(void* p, const char*)
{
    std::free(p);
}

// Installs the counting hooks for one scope; the kit's defaults come back after.
class ScopedHooks
{
public:
    ScopedHooks()
    {
        g_hooks = HookState{};
        InitLibrary(CountingMalloc, PlainRealloc, PlainFree, nullptr);
    }
    ~ScopedHooks() { InitLibrary(nullptr, nullptr, nullptr, nullptr); }
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;
    HookState& state() { return g_hooks; }
};

// A zeroed record the container would not make itself (a depth outside the
// kit's rule, such as 12 or 64 bits), built by hand with the kit's hooks as a
// foreign writer might hand one over; the container's calls must refuse it.
inline GflBitmap* ForeignRecord(int cols, int rows, uint16_t type, int bits)
{
    auto* b = static_cast<GflBitmap*>(KitCalloc(1, sizeof(GflBitmap)));
    const int components = imagekit::ComponentsOfType(type);
    b->Type = type;
    b->Width = cols;
    b->Height = rows;
    b->BitsPerComponent = uint16_t(bits);
    b->ComponentsPerPixel = uint16_t(components);
    b->BytesPerPixel = uint16_t(bits / 8 * components);
    b->BytesPerLine = uint32_t(cols * b->BytesPerPixel);
    b->LinePadding = 1;
    b->TransparentIndex = -1;
    b->Data = static_cast<uint8_t*>(KitCalloc(size_t(rows), b->BytesPerLine));
    return b;
}

// Whether both images have the same size, type, depth and pixel bytes (rows
// compared through their own strides).
inline bool SamePixels(const ZImage& a, const ZImage& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type() ||
        a.bitsPerComponent() != b.bitsPerComponent())
        return false;
    const size_t used = size_t(a.width()) * a.bytesPerPixel();
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.getData(0, y), b.getData(0, y), used) != 0)
            return false;
    return true;
}
}  // namespace zimagetest
