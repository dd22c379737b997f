// Reading a file the kit has opened, for libraries that would otherwise open
// its path again (LibRaw, exiv2): the path may name another file by then, or
// a FIFO that blocks the open forever. Reads are positioned (pread), so the
// kit's own stream on the same descriptor keeps its place; a small buffer
// serves the byte-at-a-time reads of the libraries' parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imagekit
{
class DescriptorReader
{
public:
    // The descriptor stays the caller's; its size is taken once.
    explicit DescriptorReader(int fd);

    bool valid() const { return m_size >= 0; }
    int64_t size() const { return m_size; }
    int fd() const { return m_fd; }

    int64_t tell() const { return m_at; }
    // Any position from 0 on (past the end, reads give nothing); false for a
    // negative one, which leaves the position.
    bool seek(int64_t position);
    // offset from SEEK_SET, SEEK_CUR or SEEK_END; false for another whence,
    // an overflow or a negative result, which leave the position.
    bool seek(int64_t offset, int whence);
    // Up to n bytes from the position, which moves past them; fewer at the
    // end of the file or on a read error.
    size_t read(void* out, size_t n);
    // The next byte, or -1 at the end of the file. Parsers read byte by
    // byte: a byte in the buffer is served at once.
    int get()
    {
        const int64_t from = m_at - m_bufferStart;
        if (from >= 0 && from < int64_t(m_buffer.size()))
        {
            ++m_at;
            return m_buffer[size_t(from)];
        }
        return getPastBuffer();
    }
    // A read came short (end of file or error) since the last seek.
    bool ended() const { return m_ended; }
    bool failed() const { return m_failed; }

private:
    size_t readAt(uint8_t* out, size_t n);
    int getPastBuffer();
    bool fill();

    int m_fd;
    int64_t m_size = -1;
    int64_t m_at = 0;
    std::vector<uint8_t> m_buffer;
    int64_t m_bufferStart = 0;  // file position of m_buffer[0]
    bool m_ended = false;
    bool m_failed = false;
};
}  // namespace imagekit
