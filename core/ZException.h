// The program's one exception type and the helpers that turn failures of the
// image code (kit error codes, missing files, failed writes) into it.
//
// A ZException carries a message (what()) and a where-text (where()) telling
// where the failure was raised. Where-texts take one of three forms:
// - file and line, made only by ZWHERE / ZTHROW below:  File: "ZImage/ZImage.cpp" Line: 48
//   (the source path relative to the project root, as the compiler sees it);
// - the bare name of the image operation that called the kit or the file test,
//   such as "ID_Read";
// - empty.
// Messages and where-texts are UTF-8. Messages made by the helpers are
// translated in the context "ZException".
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <stdexcept>
#include <string>

class ZException : public std::runtime_error
{
public:
    ZException(const std::string& message, const std::string& where);
    ZException(const ZException& other) = default;
    ~ZException() override;

    virtual const char* where() const;

private:
    std::string m_where;
};

// Messages of the image container and the code built on it.
// ZTHROW translates them in the context "ZException".
constexpr const char* kInvalidBitmap = QT_TRANSLATE_NOOP("ZException", "Invalid Bitmap");
constexpr const char* kInvalidParameter = QT_TRANSLATE_NOOP("ZException", "Invalid Parameter");
constexpr const char* kNotEnoughMemory = QT_TRANSLATE_NOOP("ZException", "Not enough memory");

// The file-and-line where-text: File: "<file>" Line: <line>.
std::string WhereText(const char* file, int line);

// Throws a ZException with the message and the where-text of (file, line). Out
// of line, so that inline accessors only pay for a call on their failure path.
[[noreturn]] void ThrowZException(const std::string& message, const char* file, int line);
[[noreturn]] void ThrowZException(const char* message, const char* file, int line);

// The where-text of the line it is written on, and a throw from that line.
#define ZWHERE (WhereText(__FILE__, __LINE__))
#define ZTHROW(message) (ThrowZException((message), __FILE__, __LINE__))

// Returns when code is 0; otherwise throws "Error GFL : "<code name>"" and,
// when path is not empty, a second line File : "<absolute path>".
void ThrowGflError(int code, const std::string& path, const std::string& where);

// Returns when the path exists (a folder counts); otherwise throws a message
// made of a newline and File "<absolute path>" is not found.
void ThrowIfFileNotFound(const std::string& path, const std::string& where);

// Free bytes of the file system that holds the path that an ordinary user can
// still write (f_bavail: blocks kept for the super-user do not count), or -1
// when it cannot be asked.
int64_t GetFreeBytes(const char* path);

// The file-system query behind GetFreeBytes, statvfs by default; a test puts a
// stand-in here to play a disk whose free blocks are kept for the super-user.
// Null restores statvfs.
struct statvfs;
using FreeSpaceQuery = int (*)(const char* path, struct statvfs* out);
void SetFreeSpaceQuery(FreeSpaceQuery query);

// False only when the free space of the folder holding path is known and
// smaller than size.
bool HasEnoughFreeSpace(const std::string& path, int64_t size);

// Called after a failed save of size bytes to path. Throws when a full disk or
// a file that cannot be opened for writing explains the failure; otherwise
// returns so that the caller can report the kit's code. The writability test
// leaves no file behind where there was none.
void ThrowWriteError(const std::string& path, int64_t size, const std::string& where);

// Whether text ends with suffix; without caseSensitive, both are lower-cased
// byte by byte with the C library's tolower first (UTF-8 bytes are safe).
bool EndsWith(const std::string& text, const std::string& suffix, bool caseSensitive);

// Process-wide progress hook, empty at start. Set it before any thread reports.
using ProgressCallback = void (*)(int value, void* userData);
void SetProgressCallback(ProgressCallback callback, void* userData);
void ReportProgress(int value);
