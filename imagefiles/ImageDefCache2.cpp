#include "imagefiles/ImageDefCache2.h"

#include "core/SystemFolders.h"
#include "core/ZException.h"
#include "imagefiles/ImageDef.h"
#include "imagefiles/ImageDefCacheItem.h"
#include "imagefiles/QMD5.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

std::atomic<ImageDefCache2*> ImageDefCache2::s_intance{nullptr};

namespace
{
[[noreturn]] void ThrowCacheError(const QString& message)
{
    throw ZException(message.toUtf8().toStdString(), std::string());
}
}  // namespace

ImageDefCache2::ImageDefCache2()
{
    // Stops release builds too: two caches would each free the other's pictures.
    ImageDefCache2* expected = nullptr;
    if (!s_intance.compare_exchange_strong(expected, this))
        qt_assert("s_intance==NULL", "ImageDefCache2", 29);
    prefix = QStringLiteral("ZARVOCACHE") + QTime::currentTime().toString(QStringLiteral("sszzz"));
    // A folder of our own (mode 0700): nobody can plant files or links under
    // the names we write, and other runs' files are not ours to delete.
    privateFolder = std::make_unique<QTemporaryDir>(GetTempPath() + QStringLiteral("/orbisto-cache-XXXXXX"));
    if (privateFolder->isValid())
        folder = privateFolder->path();
    RemoveCacheFiles();
}

ImageDefCache2::~ImageDefCache2()
{
    RemoveCacheFiles();
    {
        std::lock_guard<std::mutex> lock(mutex);
        qDeleteAll(items);
        items.clear();
    }
    privateFolder.reset();
    ImageDefCache2* self = this;
    s_intance.compare_exchange_strong(self, nullptr);
}

ImageDefCache2* ImageDefCache2::CheckedInstance()
{
    ImageDefCache2* cache = Instance();
    if (!cache)
        ThrowCacheError(QLatin1Char('\n') +
                        QCoreApplication::translate("ZException", "The picture cache has not been made"));
    return cache;
}

ImageDefCacheItem* ImageDefCache2::Find(const ImageDef* image) const
{
    return items.value(QMD5::Hash(image->FileName()), nullptr);
}

ZImage* ImageDefCache2::Lock(ImageDef* image, int cols, int rows, bool keepDepth)
{
    ThrowIfFileNotFound(image->FileName().toUtf8().toStdString(), std::string());

    ImageDefCacheItem* item = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++useCounter;
        const QString key = QMD5::Hash(image->FileName());
        item = items.value(key, nullptr);
        if (!item)
        {
            item = new ImageDefCacheItem(this, image, key);
            items.insert(key, item);
        }
        // While the description is recorded the item stays, whatever other
        // descriptions of the file do.
        item->AddUser(image);
    }

    ZImage* picture = item->Lock(cols, rows, keepDepth);
    if (!picture)
    {
        qDebug("ImageDefCacheItem::Lock Load failed");
        ThrowCacheError(QLatin1Char('\n') +
                        QCoreApplication::translate("ZException", "Lock(%1) failed %2 x %3, %4)")
                            .arg(image->FileName())
                            .arg(cols)
                            .arg(rows)
                            .arg(keepDepth ? 1 : 0));
    }

    std::lock_guard<std::mutex> lock(mutex);
    if (!image->HasThumbnailHighRes())
    {
        try
        {
            image->SetHighResThumbnail(*picture);
        }
        catch (...)
        {
            // The caller gets no pointer, so it cannot give the lock back.
            item->Unlock(cols, rows, keepDepth);
            throw;
        }
    }
    return picture;
}

void ImageDefCache2::Unlock(ImageDef* image, int cols, int rows, bool keepDepth)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (ImageDefCacheItem* item = Find(image))
        item->Unlock(cols, rows, keepDepth);
    Purge();
}

void ImageDefCache2::Remove(ImageDef* image)
{
    std::lock_guard<std::mutex> lock(mutex);
    const QString key = QMD5::Hash(image->FileName());
    ImageDefCacheItem* item = items.value(key, nullptr);
    if (!item || !item->RemoveUser(image) || item->HasUsers())
        return;
    item->FreeUnlocked();
    if (item->memUsed() != 0)
        qt_assert("pIDCI->memUsed() == 0", "ImageDefCache2", 456);
    items.remove(key);
    delete item;
}

void ImageDefCache2::Purge()
{
    // Measured from the items' counters, without their mutexes: an unlock
    // within the limit must not wait for another picture's decode, nor hold
    // the whole cache meanwhile. A decode still running is counted when it
    // ends, as if this purge had come just before it. Only when there is
    // something to free are the items examined under their mutexes.
    int64_t total = 0;
    for (const ImageDefCacheItem* item : qAsConst(items))
        total += item->memCounted();
    const int64_t limit = int64_t(memoryLimit) << 20;
    if (total < limit)
        return;
    while (total > limit)
    {
        int threshold = useCounter.load();
        ImageDefCacheItem* chosen = nullptr;
        for (ImageDefCacheItem* item : qAsConst(items))
        {
            const int last = item->LastUse();
            if (last < threshold && last >= 0 && item->HasFreeable())
            {
                chosen = item;
                threshold = last;
            }
        }
        if (!chosen)
            return;
        // Locked versions count as freed: the loop may stop above the limit.
        total -= chosen->memUsed();
        chosen->FreeUnlocked();
    }
}

void ImageDefCache2::RemoveCacheFiles()
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    const QStringList names =
        dir.entryList(QStringList() << QStringLiteral("%1_*.*").arg(prefix), QDir::Files);
    for (const QString& name : names)
        QFile::remove(dir.absoluteFilePath(name));
}

void ImageDefCache2::SetMemoryLimit(int mebibytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    memoryLimit = mebibytes;
}

int ImageDefCache2::MemoryLimit() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return memoryLimit;
}

void ImageDefCache2::FreeUnlocked(ImageDef* image)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (ImageDefCacheItem* item = Find(image))
        item->FreeUnlocked();
}

bool ImageDefCache2::IsLoaded(ImageDef* image, int cols, int rows, bool keepDepth)
{
    bool loaded = false;
    int count = 0;
    return VersionState(image, cols, rows, keepDepth, &loaded, &count) && loaded;
}

bool ImageDefCache2::VersionState(ImageDef* image, int cols, int rows, bool keepDepth, bool* loaded,
                                  int* lockCount)
{
    std::lock_guard<std::mutex> lock(mutex);
    ImageDefCacheItem* item = Find(image);
    return item && item->VersionState(cols, rows, keepDepth, loaded, lockCount);
}

int64_t ImageDefCache2::MemoryUsed()
{
    std::lock_guard<std::mutex> lock(mutex);
    int64_t total = 0;
    for (ImageDefCacheItem* item : qAsConst(items))
        total += item->memUsed();
    return total;
}

int64_t ImageDefCache2::MemoryCounted()
{
    std::lock_guard<std::mutex> lock(mutex);
    int64_t total = 0;
    for (const ImageDefCacheItem* item : qAsConst(items))
        total += item->memCounted();
    return total;
}

int ImageDefCache2::ItemCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return items.size();
}
