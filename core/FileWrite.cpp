#include "core/FileWrite.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

bool WriteAll(QFileDevice& file, const char* data, qint64 size, QString* reason)
{
    const int fd = file.handle();
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (n > 0)
        {
            data += n;
            size -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A regular file that takes nothing and names no error has no room.
        *reason = qt_error_string(n < 0 ? errno : ENOSPC);
        return false;
    }
    return true;
}

bool SaveWhole(const QString& path, const char* data, qint64 size, QString* reason)
{
    // Not committed, the temporary file goes with the object.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    {
        *reason = file.errorString();
        return false;
    }
    if (!WriteAll(file, data, size, reason))
        return false;
    // commit ignores a failed flush and a failed sync: both are checked
    // first, so that a disk that reports its lack of room only when the data
    // goes down fails here, before the old file is replaced.
    if (!file.flush() || file.error() != QFileDevice::NoError)
    {
        *reason = file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0)
    {
        *reason = qt_error_string(errno);
        return false;
    }
    if (!file.commit())
    {
        *reason = file.errorString();
        return false;
    }
    return true;
}
