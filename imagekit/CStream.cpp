/*
 * Moves big-endian integers, raw bytes and text through one kit I/O handle, which the stream
 * either owns or borrows. The width choosers aim member pointers at the 16-, 32- or 64-bit
 * variants, and the header's XX calls go through those pointers, so callers stay the same for
 * either width. A handle has to be set before anything is read or written, and a width other than
 * the default chosen before the first XX call that depends on it.
 */
#include "imagekit/CStream.h"

#include "imagekit/KitIo.h"

#include <cstring>

using imagekit::IoReadMsbf;
using imagekit::IoWriteMsbf;

CStream::CStream() = default;

CStream::~CStream()
{
    Close();
}

// Close comes first so that a handle owned earlier is not leaked. A null handle leaves the stream
// empty and not owning.
void CStream::Own(GflIoHandle* handle)
{
    Close();
    m_handle = handle;
    m_owned = handle != nullptr;
}

bool CStream::Close()
{
    // Only an owned handle can report a failure; a borrowed or absent one counts as closed. As
    // both fields are then cleared, a second call does nothing and returns true.
    const bool closed = m_handle && m_owned ? imagekit::IoCloseChecked(m_handle) : true;
    m_handle = nullptr;
    m_owned = false;
    return closed;
}

// Size, reader and writer change together, so that SizeOfWordXX agrees with the bytes moved. The
// positioned writer has its own chooser: after this call alone with 32, StreamWriteWordXXMsbfAt
// still writes its default 2 bytes.
void CStream::SetWordXXMsbf(int bits)
{
    if (bits == 16)
    {
        m_wordSize = 2;
        m_readWord = &CStream::StreamReadWord16Msbf_32;
        m_writeWord = &CStream::StreamWriteWord16Msbf;
    }
    else if (bits == 32)
    {
        m_wordSize = 4;
        m_readWord = &CStream::StreamReadWord32Msbf;
        m_writeWord = &CStream::StreamWriteWord32Msbf;
    }
}

void CStream::SetWordXXMsbfAt(int bits)
{
    if (bits == 16)
        m_writeWordAt = &CStream::StreamWriteWord16MsbfAt;
    else if (bits == 32)
        m_writeWordAt = &CStream::StreamWriteWord32MsbfAt;
}

void CStream::SetLongXXMsbf(int bits)
{
    if (bits == 32)
    {
        m_longSize = 4;
        m_readLong = &CStream::StreamReadLong32Msbf_64;
        m_writeLong = &CStream::StreamWriteLong32Msbf;
    }
    else if (bits == 64)
    {
        m_longSize = 8;
        m_readLong = &CStream::StreamReadLong64Msbf;
        m_writeLong = &CStream::StreamWriteLong64Msbf;
    }
}

void CStream::SetLongXXMsbfAt(int bits)
{
    if (bits == 32)
        m_writeLongAt = &CStream::StreamWriteLong32MsbfAt;
    else if (bits == 64)
        m_writeLongAt = &CStream::StreamWriteLong64MsbfAt;
}

size_t CStream::StreamRead(void* buffer, unsigned size, unsigned count)
{
    return IoRead(m_handle, buffer, size, count);
}

size_t CStream::StreamWrite(const void* buffer, unsigned size, unsigned count)
{
    return IoWrite(m_handle, buffer, size, count);
}

int CStream::StreamSeek(int64_t offset, int whence)
{
    return IoSeek64(m_handle, offset, whence);
}

int64_t CStream::StreamTell()
{
    return IoTell64(m_handle);
}

uint16_t CStream::StreamReadWord16Msbf()
{
    return uint16_t(IoReadMsbf(m_handle, 2));
}

uint32_t CStream::StreamReadLong32Msbf()
{
    return uint32_t(IoReadMsbf(m_handle, 4));
}

int16_t CStream::StreamWriteByte(uint8_t value)
{
    return int16_t(IoWriteMsbf(m_handle, value, 1));
}

// A status of 0 is a success, being the last byte written: 0x0100 gives 0. Callers must test for
// -1, not for zero.
int16_t CStream::StreamWriteWordMsbf(uint16_t value)
{
    return int16_t(IoWriteMsbf(m_handle, value, 2));
}

int16_t CStream::StreamWriteLongMsbf(uint32_t value)
{
    return int16_t(IoWriteMsbf(m_handle, value, 4));
}

// Writes 4 bytes whatever long width is chosen, keeping the low 32 bits: 0x100000005 goes out as
// 5.
int16_t CStream::StreamWriteLongMsbfAt(int64_t position, uint64_t value)
{
    return WriteAt(position, value & 0xFFFFFFFFu, 4);
}

int CStream::StreamWriteString(const char* text)
{
    // Null and empty texts count as written, without touching the handle.
    const size_t n = text ? std::strlen(text) : 0;
    if (n == 0)
        return 1;
    return IoWrite(m_handle, text, n, 1) == 1 ? 1 : 0;
}

// Returns 64 bits for a 2-byte value so that it fits the same member pointer as the 32-bit
// variant.
int64_t CStream::StreamReadWord16Msbf_32()
{
    return int64_t(IoReadMsbf(m_handle, 2));
}

int64_t CStream::StreamReadWord32Msbf()
{
    return int64_t(IoReadMsbf(m_handle, 4));
}

int64_t CStream::StreamReadLong32Msbf_64()
{
    return int64_t(IoReadMsbf(m_handle, 4));
}

int64_t CStream::StreamReadLong64Msbf()
{
    return int64_t(IoReadMsbf(m_handle, 8));
}

int16_t CStream::StreamWriteWord16Msbf(uint64_t value)
{
    return int16_t(IoWriteMsbf(m_handle, value & 0xFFFF, 2));
}

int16_t CStream::StreamWriteWord32Msbf(uint64_t value)
{
    return int16_t(IoWriteMsbf(m_handle, value & 0xFFFFFFFFu, 4));
}

int16_t CStream::StreamWriteLong32Msbf(uint64_t value)
{
    return int16_t(IoWriteMsbf(m_handle, value & 0xFFFFFFFFu, 4));
}

int16_t CStream::StreamWriteLong64Msbf(uint64_t value)
{
    return int16_t(IoWriteMsbf(m_handle, value, 8));
}

int16_t CStream::StreamWriteWord16MsbfAt(int64_t position, uint64_t value)
{
    return WriteAt(position, value & 0xFFFF, 2);
}

int16_t CStream::StreamWriteWord32MsbfAt(int64_t position, uint64_t value)
{
    return WriteAt(position, value & 0xFFFFFFFFu, 4);
}

int16_t CStream::StreamWriteLong32MsbfAt(int64_t position, uint64_t value)
{
    return WriteAt(position, value & 0xFFFFFFFFu, 4);
}

int16_t CStream::StreamWriteLong64MsbfAt(int64_t position, uint64_t value)
{
    return WriteAt(position, value, 8);
}

// Fills in a value at an earlier position and comes back; a failed seek is a
// failed write.
int16_t CStream::WriteAt(int64_t position, uint64_t value, int bytes)
{
    const int64_t here = StreamTell();
    // The old place must be known before moving, or there would be no way back.
    if (here < 0 || StreamSeek(position, SEEK_SET) != 0)
        return -1;
    // The status is held while the position is restored, which happens after a failed write too.
    const int16_t status = int16_t(IoWriteMsbf(m_handle, value, bytes));
    // Failing to return outweighs a good write, since the next sequential write would land in the
    // wrong place.
    if (StreamSeek(here, SEEK_SET) != 0)
        return -1;
    return status;
}
