// ZException and the helpers that word the image code's failures.
#include "core/ZException.h"

#include "imagekit/ImageKit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <cctype>
#include <sys/statvfs.h>

// Turns failures of the image code into ZException: the helpers word a message, pair it with a
// where-text and throw, or return when they find nothing to report. Paths arrive as UTF-8 and go
// through InfoOf, so file messages name an absolute path even for a relative input. The free-space
// checks share one replaceable query, held in an atomic. The progress hook is two plain globals
// without a lock, which is why it has to be set before threads report.
ZException::ZException(const std::string& message, const std::string& where)
    : std::runtime_error(message), m_where(where)
{
}

ZException::~ZException() = default;

// The pointer refers to this object's own string, so it is valid only while the exception lives;
// copy the text to keep it past the catch block.
const char* ZException::where() const
{
    return m_where.c_str();
}

std::string WhereText(const char* file, int line)
{
    return "File: \"" + std::string(file) + "\" Line: " + std::to_string(line);
}

void ThrowZException(const std::string& message, const char* file, int line)
{
    throw ZException(message, WhereText(file, line));
}

// A string literal or one of the header's constants picks this overload and is translated. A
// std::string picks the other one and is thrown word for word.
void ThrowZException(const char* message, const char* file, int line)
{
    // The container's fixed messages (kInvalidBitmap and the like) reach error boxes.
    throw ZException(QCoreApplication::translate("ZException", message).toUtf8().toStdString(),
                     WhereText(file, line));
}

namespace
{
QFileInfo InfoOf(const std::string& path)
{
    return QFileInfo(QString::fromUtf8(path.data(), static_cast<int>(path.size())));
}

[[noreturn]] void Throw(const QString& message, const std::string& where)
{
    throw ZException(message.toUtf8().toStdString(), where);
}
}  // namespace

void ThrowGflError(int code, const std::string& path, const std::string& where)
{
    if (code == 0)
        return;
    QString message =
        QCoreApplication::translate("ZException", "Error GFL : \"%1\"").arg(QString::fromLatin1(ErrorCodeName(code)));
    if (!path.empty())
        message += QLatin1Char('\n') +
                   QCoreApplication::translate("ZException", "File : \"%1\"").arg(InfoOf(path).absoluteFilePath());
    Throw(message, where);
}

void ThrowIfFileNotFound(const std::string& path, const std::string& where)
{
    // QFileInfo follows links, so a link whose target is gone counts as not found.
    const QFileInfo info = InfoOf(path);
    if (info.exists())
        return;
    Throw(QLatin1Char('\n') +
              QCoreApplication::translate("ZException", "File \"%1\" is not found").arg(info.absoluteFilePath()),
          where);
}

namespace
{
std::atomic<FreeSpaceQuery> g_freeSpaceQuery{nullptr};
}  // namespace

void SetFreeSpaceQuery(FreeSpaceQuery query)
{
    g_freeSpaceQuery = query;
}

int64_t GetFreeBytes(const char* path)
{
    struct statvfs fs;
    // Loaded once, so that a swap between the null test and the call cannot lead to a call through
    // null.
    const FreeSpaceQuery query = g_freeSpaceQuery.load();
    if (!path || (query ? query(path, &fs) : statvfs(path, &fs)) != 0)
        return -1;
    // What the saving user can write: a disk whose only free blocks are the
    // super-user's reserve is full for the program.
    return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

bool HasEnoughFreeSpace(const std::string& path, int64_t size)
{
    // The folder is asked, because the file itself may not exist yet. A folder that cannot be
    // queried gives -1, which counts as enough space.
    const int64_t free = GetFreeBytes(InfoOf(path).absolutePath().toUtf8().constData());
    return free == -1 || size <= free;
}

void ThrowWriteError(const std::string& path, int64_t size, const std::string& where)
{
    const QFileInfo info = InfoOf(path);
    const QString folder = info.absolutePath();
    const int64_t free = GetFreeBytes(folder.toUtf8().constData());
    // Space is judged before the write probe: for 1000 bytes, 999 free throws here, while 1000
    // free or an unknown amount goes on to the probe.
    if (free != -1 && size > free)
        Throw(QCoreApplication::translate("ZException", "Not enough free space on \"%1\" to finish operation")
                  .arg(folder),
              where);

    const QString file = info.absoluteFilePath();
    QFile probe(file);
    // A file that this test creates is removed again; an existing one is only
    // opened, never truncated or created through a dangling link.
    if (probe.open(QIODevice::ReadWrite | QIODevice::NewOnly))
    {
        probe.close();
        probe.remove();
        return;
    }
    // Reached when creating failed, usually because the file is already there. If it cannot be
    // opened either, the error below is thrown.
    if (probe.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
    {
        probe.close();
        return;
    }
    Throw(QCoreApplication::translate("ZException", "Cannot write into file \"%1\"").arg(file), where);
}

bool EndsWith(const std::string& text, const std::string& suffix, bool caseSensitive)
{
    // Also keeps the unsigned subtraction below from wrapping round.
    if (text.size() < suffix.size())
        return false;
    // For "photo.JPG" and ".jpg" start is 9 - 4 = 5, the index of the dot. An empty suffix skips
    // the loop and matches.
    const size_t start = text.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i)
    {
        // tolower is undefined for negative values other than EOF, and a plain char may be
        // negative for UTF-8 bytes, hence the unsigned type.
        unsigned char a = static_cast<unsigned char>(text[start + i]);
        unsigned char b = static_cast<unsigned char>(suffix[i]);
        if (!caseSensitive)
        {
            a = static_cast<unsigned char>(std::tolower(a));
            b = static_cast<unsigned char>(std::tolower(b));
        }
        if (a != b)
            return false;
    }
    return true;
}

namespace
{
ProgressCallback g_progressCallback = nullptr;
void* g_progressUserData = nullptr;
}  // namespace

void SetProgressCallback(ProgressCallback callback, void* userData)
{
    g_progressCallback = callback;
    g_progressUserData = userData;
}

void ReportProgress(int value)
{
    if (g_progressCallback)
        g_progressCallback(value, g_progressUserData);
}
