// Opening a file that outside data names (a project, a picture list) for
// reading, only when it is a regular file once links are followed: a FIFO
// would block the reader and a device might never end.
#pragma once

namespace imagekit
{
// The file opened without waiting, its type taken from the open file itself
// (nothing can be swapped in between), then set back to blocking reads.
// A descriptor the caller closes, or -1.
int OpenRegularDescriptor(const char* path);
}  // namespace imagekit
