// Big-endian reading and writing on a kit I/O handle, with a "word" of 16 or
// 32 bits and a "long" of 32 or 64 bits chosen once by the format (PSD: 16
// and 32; PSB: 32 and 64). The base of the format modules' readers and writers.
#pragma once

#include "imagekit/KitModule.h"

#include <cstdint>

class CStream
{
public:
    CStream();
    // Closes a handle still held.
    virtual ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Borrows a handle for one load: the guard gives it back on every path,
    // so that the stream never closes the kit's file.
    class Borrowed
    {
    public:
        Borrowed(CStream& stream, GflIoHandle* handle) : m_stream(stream) { m_stream.m_handle = handle; }
        ~Borrowed() { m_stream.m_handle = nullptr; }
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;

    private:
        CStream& m_stream;
    };

    // A handle of the stream's own (a writer's); closed by the destructor or Close.
    void Own(GflIoHandle* handle);
    // Closes an owned handle and lets go of a lent one; false when buffered
    // data of an owned handle could not be written.
    bool Close();
    GflIoHandle* Handle() const { return m_handle; }

    // Width choosers; other arguments leave the choice unchanged.
    void SetWordXXMsbf(int bits);
    void SetWordXXMsbfAt(int bits);
    void SetLongXXMsbf(int bits);
    void SetLongXXMsbfAt(int bits);

    int SizeOfWordXX() const { return m_wordSize; }
    int SizeOfLongXX() const { return m_longSize; }
    int64_t StreamReadWordXXMsbf() { return (this->*m_readWord)(); }
    int64_t StreamReadLongXXMsbf() { return (this->*m_readLong)(); }
    int16_t StreamWriteWordXXMsbf(uint64_t value) { return (this->*m_writeWord)(value); }
    int16_t StreamWriteLongXXMsbf(uint64_t value) { return (this->*m_writeLong)(value); }
    int16_t StreamWriteWordXXMsbfAt(int64_t position, uint64_t value) { return (this->*m_writeWordAt)(position, value); }
    int16_t StreamWriteLongXXMsbfAt(int64_t position, uint64_t value) { return (this->*m_writeLongAt)(position, value); }

    size_t StreamRead(void* buffer, unsigned size, unsigned count);
    size_t StreamWrite(const void* buffer, unsigned size, unsigned count);
    int StreamSeek(int64_t offset, int whence);
    int64_t StreamTell();
    // Bytes past the end of the file read as 0.
    uint16_t StreamReadWord16Msbf();
    uint32_t StreamReadLong32Msbf();
    // The status of a write: the last byte's value, or -1 when it failed.
    int16_t StreamWriteByte(uint8_t value);
    int16_t StreamWriteWordMsbf(uint16_t value);
    int16_t StreamWriteLongMsbf(uint32_t value);
    int16_t StreamWriteLongMsbfAt(int64_t position, uint64_t value);
    // The text without its terminating zero, in one write; 1 when written.
    int StreamWriteString(const char* text);

    // The width variants.
    int64_t StreamReadWord16Msbf_32();
    int64_t StreamReadWord32Msbf();
    int64_t StreamReadLong32Msbf_64();
    int64_t StreamReadLong64Msbf();
    int16_t StreamWriteWord16Msbf(uint64_t value);
    int16_t StreamWriteWord32Msbf(uint64_t value);
    int16_t StreamWriteLong32Msbf(uint64_t value);
    int16_t StreamWriteLong64Msbf(uint64_t value);
    int16_t StreamWriteWord16MsbfAt(int64_t position, uint64_t value);
    int16_t StreamWriteWord32MsbfAt(int64_t position, uint64_t value);
    int16_t StreamWriteLong32MsbfAt(int64_t position, uint64_t value);
    int16_t StreamWriteLong64MsbfAt(int64_t position, uint64_t value);

private:
    int16_t WriteAt(int64_t position, uint64_t value, int bytes);

    GflIoHandle* m_handle = nullptr;
    bool m_owned = false;
    int16_t (CStream::*m_writeWord)(uint64_t) = &CStream::StreamWriteWord16Msbf;
    int16_t (CStream::*m_writeWordAt)(int64_t, uint64_t) = &CStream::StreamWriteWord16MsbfAt;
    int16_t (CStream::*m_writeLong)(uint64_t) = &CStream::StreamWriteLong32Msbf;
    int16_t (CStream::*m_writeLongAt)(int64_t, uint64_t) = &CStream::StreamWriteLong32MsbfAt;
    int64_t (CStream::*m_readWord)() = &CStream::StreamReadWord16Msbf_32;
    int64_t (CStream::*m_readLong)() = &CStream::StreamReadLong32Msbf_64;
    int m_wordSize = 2;
    int m_longSize = 4;
};
