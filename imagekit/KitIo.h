// Inside the kit: what an I/O handle is, and the width-free integer helpers.
#pragma once

#include "imagekit/KitModule.h"

#include <cstdio>

struct GflIoHandle
{
    FILE* file;
    bool owned;  // false: the kit's own file, lent to a module for one load
};

namespace imagekit
{
using IoHandleData = GflIoHandle;
// Big-endian integers of 1 to 8 bytes; missing bytes read as 0.
uint64_t IoReadMsbf(GflIoHandle* handle, int bytes);
// Returns the last byte's value, or -1 when the write failed.
int IoWriteMsbf(GflIoHandle* handle, uint64_t value, int bytes);
// Closes an owned handle; false when data still buffered could not be written.
bool IoCloseChecked(GflIoHandle* handle);
// OpenRegularDescriptor (imagekit/RegularFile.h) as a C stream, or null.
FILE* OpenRegularFile(const char* path);
}  // namespace imagekit
