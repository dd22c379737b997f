/*
 * Locates the database folder and reads its files line by line for the loaders. The test folder is
 * shared state behind a mutex and is consulted on each call, so changing it affects only later
 * loads.
 */
#include "imagefiles/DatabaseFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <mutex>

namespace imagefiles
{
namespace
{
std::mutex folderMutex;
QString testFolder;

QString ApplicationFolder()
{
    // Without an application object Qt cannot tell; the running executable
    // is what it would have looked at.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Resolves the link and gives the folder of the executable itself.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}
}  // namespace

QString DatabaseFolder()
{
    {
        std::lock_guard<std::mutex> lock(folderMutex);
        if (!testFolder.isEmpty())
            return testFolder;
    }
    return ApplicationFolder() + QStringLiteral("/resources");
}

void SetDatabaseFolderForTests(const QString& folder)
{
    std::lock_guard<std::mutex> lock(folderMutex);
    testFolder = folder;
}

bool ReadDatabaseLines(const QString& file, const std::function<void(const QString&)>& onLine)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&in);
    QString line;
    while (stream.readLineInto(&line))
    {
        const int comment = line.indexOf(QLatin1Char('#'));
        // Cuts at the first '#' wherever it stands; blanks before it stay, so "a;b;1.5 # x"
        // becomes "a;b;1.5 ".
        if (comment >= 0)
            line.truncate(comment);
        if (!line.isEmpty())
            onLine(line);
    }
    return true;
}
}  // namespace imagefiles
