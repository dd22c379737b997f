#pragma once

#include <cstddef>

// The process's allocation hooks for the image-format kit (InitLibrary). The
// kit and the image container both allocate through them, so a block made on
// either side can be released on the other. Plain C library calls: no
// bookkeeping and no locking (the C allocator is thread-safe).
void* kitMalloc(size_t size, const char* context);
void* kitRealloc(void* ptr, size_t size);
void kitFree(void* ptr, const char* context);
