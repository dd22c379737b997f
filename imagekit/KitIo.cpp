// The kit's I/O handles over C streams, and the PackBits decoder.
#include "imagekit/KitIo.h"

#include "imagekit/RegularFile.h"

#include <cstdio>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using imagekit::IoHandleData;

// On success the handle owns its stream and has to go back through IoClose or IoCloseChecked. A
// null source, an empty path or a mode outside the three constants gives null before anything is
// opened.
GflIoHandle* IoOpen(const GflIoSource* source, int mode)
{
    if (!source || !source->Path || !*source->Path)
        return nullptr;
    const char* how = mode == GFL_IO_READ ? "rb" : mode == GFL_IO_WRITE ? "wb" : mode == GFL_IO_READ_WRITE ? "w+b" : nullptr;
    if (!how)
        return nullptr;
    // Only reading goes through the regular-file check; the writing modes must be able to create
    // the file, so they use fopen directly.
    FILE* f = mode == GFL_IO_READ ? imagekit::OpenRegularFile(source->Path) : std::fopen(source->Path, how);
    if (!f)
        return nullptr;
    // The nothrow form keeps a failed allocation a null result, as modules do not handle
    // exceptions; the stream is then closed here because no handle owns it.
    auto* h = new (std::nothrow) GflIoHandle{f, true};
    if (!h)
        std::fclose(f);
    return h;
}

void IoClose(GflIoHandle* handle)
{
    imagekit::IoCloseChecked(handle);
}

namespace imagekit
{
int OpenRegularDescriptor(const char* path)
{
    // O_NONBLOCK lets the open return at once on a FIFO that has no writer, where a plain open
    // would wait.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    // The check is made on the descriptor, not the path, so it concerns the very file that was
    // opened. Once the file is known to be regular, O_NONBLOCK is taken off again and reads behave
    // as usual.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

FILE* OpenRegularFile(const char* path)
{
    const int fd = OpenRegularDescriptor(path);
    // A successful fdopen takes over the descriptor, and fclose will close it. When fdopen fails
    // the descriptor is still ours and is closed below.
    FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (!f && fd >= 0)
        ::close(fd);
    return f;
}

bool IoCloseChecked(GflIoHandle* handle)
{
    // A handle the kit lent to a module stays the kit's.
    if (!handle || !handle->owned)
        return true;
    // fclose flushes the buffer, so a full disk may show up only here. The handle is deleted
    // whatever the outcome and must not be used again.
    const bool closed = std::fclose(handle->file) == 0;
    delete handle;
    return closed;
}
}  // namespace imagekit

size_t IoRead(GflIoHandle* handle, void* buffer, size_t size, size_t count)
{
    if (!handle || !buffer || size == 0)
        return 0;
    return std::fread(buffer, size, count, handle->file);
}

size_t IoWrite(GflIoHandle* handle, const void* buffer, size_t size, size_t count)
{
    if (!handle || !buffer || size == 0)
        return 0;
    return std::fwrite(buffer, size, count, handle->file);
}

int IoSeek64(GflIoHandle* handle, int64_t offset, int whence)
{
    if (!handle)
        return -1;
    return fseeko(handle->file, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int64_t IoTell64(GflIoHandle* handle)
{
    return handle ? int64_t(ftello(handle->file)) : -1;
}

namespace
{
// bytes must be 1 to 8, the size of the buffer. The bytes 0x12 0x34 read as two give 0x1234; if
// the file ends after the first, the result is 0x1200.
uint64_t ReadMsbf(GflIoHandle* handle, int bytes)
{
    uint8_t b[8] = {};
    const size_t got = IoRead(handle, b, 1, size_t(bytes));
    (void)got;  // missing bytes stay 0
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b[i];
    return v;
}

int WriteMsbf(GflIoHandle* handle, uint64_t value, int bytes)
{
    uint8_t b[8];
    // Highest byte first: for 0x1234 in two bytes, i = 0 shifts by 8 and stores 0x12, i = 1 shifts
    // by 0 and stores 0x34.
    for (int i = 0; i < bytes; ++i)
        b[i] = uint8_t(value >> (8 * (bytes - 1 - i)));
    // A written last byte of 0 returns 0, so callers have to test for -1, not for zero.
    return IoWrite(handle, b, 1, size_t(bytes)) == size_t(bytes) ? b[bytes - 1] : -1;
}
}  // namespace

uint16_t IoReadWordMsbf(GflIoHandle* handle)
{
    return uint16_t(ReadMsbf(handle, 2));
}

uint32_t IoReadLongMsbf(GflIoHandle* handle)
{
    return uint32_t(ReadMsbf(handle, 4));
}

int IoWriteWordMsbf(GflIoHandle* handle, uint16_t value)
{
    return WriteMsbf(handle, value, 2);
}

int IoWriteLongMsbf(GflIoHandle* handle, uint32_t value)
{
    return WriteMsbf(handle, value, 4);
}

namespace imagekit
{
uint64_t IoReadMsbf(GflIoHandle* handle, int bytes)
{
    return ReadMsbf(handle, bytes);
}

int IoWriteMsbf(GflIoHandle* handle, uint64_t value, int bytes)
{
    return WriteMsbf(handle, value, bytes);
}
}  // namespace imagekit

int PackBitsDecode(GflIoHandle* handle, uint8_t* output, size_t count)
{
    size_t filled = 0;
    while (filled < count)
    {
        uint8_t header = 0;
        if (IoRead(handle, &header, 1, 1) != 1)
            return 4;
        if (header == 128)
            continue;  // no operation
        if (header < 128)
        {
            // Header 2 means 3 literal bytes. With only 2 places left in the row, kept is 2 and
            // the third byte is read and dropped below.
            const size_t length = size_t(header) + 1;
            const size_t kept = length < count - filled ? length : count - filled;
            if (IoRead(handle, output + filled, 1, kept) != kept)
                return 4;
            filled += kept;
            // Bytes of a packet that runs past the row are passed over, so
            // that the next row starts at a packet.
            for (size_t i = kept; i < length; ++i)
            {
                uint8_t skipped;
                if (IoRead(handle, &skipped, 1, 1) != 1)
                    return 4;
            }
        }
        else
        {
            uint8_t value = 0;
            if (IoRead(handle, &value, 1, 1) != 1)
                return 4;
            // Header 254 gives a run of 3, 129 the longest run of 128. A run cut at the row's end
            // needs no skipping, since its single data byte has already been read.
            const size_t length = 257 - size_t(header);
            const size_t kept = length < count - filled ? length : count - filled;
            for (size_t i = 0; i < kept; ++i)
                output[filled + i] = value;
            filled += kept;
        }
    }
    return 0;
}
