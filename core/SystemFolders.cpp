// The user's folders.
#include "core/SystemFolders.h"

#include "core/ZException.h"

#include <QFileInfo>
#include <QStandardPaths>

QString GetTempPath()
{
    return QDir::tempPath();
}

int64_t GetFreeSpace(const QString& path)
{
    return GetFreeBytes(path.toUtf8().constData());
}

int64_t GetFreeSpace(const QDir& dir)
{
    return GetFreeSpace(dir.absolutePath());
}

QString GetDesktopPath()
{
    // Qt reads XDG_DESKTOP_DIR from the user-dirs file and falls back to
    // ~/Desktop; neither is guaranteed to exist.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.isDir())
        return QString();
    return info.absoluteFilePath();
}

QDir GetDesktopDir()
{
    return QDir(GetDesktopPath());
}
