// The user's folders: the temporary folder, free space, the desktop.
#pragma once

#include <QDir>
#include <QString>

#include <cstdint>

// The system's temporary folder as Qt reports it.
QString GetTempPath();

// Free bytes of the file system that holds the path that an ordinary user can
// write (the same measure as GetFreeBytes), -1 when it cannot be asked.
int64_t GetFreeSpace(const QString& path);
// The same for the directory's absolute path.
int64_t GetFreeSpace(const QDir& dir);

// Absolute path of the user's desktop folder (the XDG desktop directory), or
// the empty string when there is none on disk.
QString GetDesktopPath();
// A QDir of GetDesktopPath(); the current directory when that is empty.
QDir GetDesktopDir();
