/*
 * Serves reads from a descriptor through a position of its own and one buffer that holds a stretch
 * of the file. Small reads are copied from the buffer, which is refilled when the position lies
 * outside it, while large ones go directly to the caller. Seeking only moves the position, so a
 * short step back can still be met from the buffer.
 */
#include "imagekit/DescriptorReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace imagekit
{
namespace
{
constexpr size_t kBufferBytes = 64 * 1024;
}

DescriptorReader::DescriptorReader(int fd) : m_fd(fd)
{
    // Anything but a regular file keeps the size at -1, which makes valid() false and every read
    // empty.
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        m_size = int64_t(st.st_size);
}

bool DescriptorReader::seek(int64_t position)
{
    if (position < 0)
        return false;
    m_at = position;
    // Only the end mark is cleared; a read error stays recorded in failed().
    m_ended = false;
    return true;
}

// Up to n bytes from the position on, read into out; fewer at the end of
// the file or on a read error.
size_t DescriptorReader::readAt(uint8_t* out, size_t n)
{
    if (!valid() || m_at >= m_size)
        return 0;
    // Stays within the size taken at construction: at 90 of 100 bytes, a request for 64 becomes
    // 10.
    n = size_t(std::min<int64_t>(int64_t(n), m_size - m_at));
    size_t got = 0;
    while (got < n)
    {
        // pread may deliver less than asked, so the loop goes on from what has arrived. The
        // position itself is left for the callers to advance.
        const ssize_t r = ::pread(m_fd, out + got, n - got, off_t(m_at) + off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            m_failed = true;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    return got;
}

// Loads the buffer with the bytes from the position on; false when there are none.
bool DescriptorReader::fill()
{
    m_buffer.resize(kBufferBytes);
    // Shrinks to the bytes received, so that the buffer's size marks how far its data is valid.
    m_buffer.resize(readAt(m_buffer.data(), kBufferBytes));
    m_bufferStart = m_at;
    return !m_buffer.empty();
}

size_t DescriptorReader::read(void* out, size_t n)
{
    auto* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < n)
    {
        const bool inBuffer = m_at >= m_bufferStart && m_at < m_bufferStart + int64_t(m_buffer.size());
        // Buffered bytes are used up first: with 10 left, a read of 100000 takes those, then
        // fetches 99990 directly.
        if (!inBuffer && n - done >= kBufferBytes)
        {
            // Large reads go straight into the caller's memory.
            const size_t got = readAt(to + done, n - done);
            done += got;
            m_at += int64_t(got);
            if (done < n)
                m_ended = true;
            break;
        }
        if (!inBuffer && !fill())
        {
            m_ended = true;
            break;
        }
        const size_t from = size_t(m_at - m_bufferStart);
        const size_t take = std::min(n - done, m_buffer.size() - from);
        std::memcpy(to + done, m_buffer.data() + from, take);
        done += take;
        m_at += int64_t(take);
    }
    return done;
}

bool DescriptorReader::seek(int64_t offset, int whence)
{
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return false;
    const int64_t base = whence == SEEK_CUR ? m_at : whence == SEEK_END ? m_size : 0;
    // Tested before adding, as signed overflow is undefined.
    if (offset > 0 && base > INT64_MAX - offset)
        return false;
    return seek(base + offset);
}

int DescriptorReader::getPastBuffer()
{
    uint8_t byte = 0;
    // Going through read refills the buffer, so the following get() calls are served from it.
    return read(&byte, 1) == 1 ? byte : -1;
}
}  // namespace imagekit
