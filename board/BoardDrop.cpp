/*
 * Sorts the URLs of a drag into one project, a set of pictures or nothing. Paths are collected
 * first, then suffixes alone decide; the files are not opened.
 */
#include "board/BoardDrop.h"

#include <QFileInfo>

BoardDrop classifyDrop(const QList<QUrl>& urls)
{
    BoardDrop drop;
    if (urls.isEmpty())
        return drop;
    QStringList paths;
    for (const QUrl& url : urls)
    {
        // Remote and data URLs have no local file to open or add.
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (path.isEmpty())
            return drop;
        paths.append(path);
    }
    // Two "ort" files fail here and again in the picture test, so they end as Nothing.
    if (paths.size() == 1 && QFileInfo(paths[0]).suffix().compare("ort", Qt::CaseInsensitive) == 0)
    {
        drop.kind = BoardDrop::Project;
        drop.paths = paths;
        return drop;
    }
    static const QStringList pictures = {"png", "jpg", "jpeg", "tif", "tiff"};
    for (const QString& path : paths)
    {
        if (!pictures.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
            return drop;
    }
    drop.kind = BoardDrop::Pictures;
    drop.paths = paths;
    return drop;
}
