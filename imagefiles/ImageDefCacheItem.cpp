/*
 * Decodes one picture file at the sizes and depths asked for and keeps each result with a lock
 * count and a last use. A lock first looks for a matching version and reloads it if its picture
 * was freed; otherwise a new one is reduced from a larger loaded version or read from the file.
 * For raw files of more than 8 bits, the full picture goes to a cache file and the other versions
 * are derived from it. A version joins the list only when complete.
 */
#include "imagefiles/ImageDefCacheItem.h"

#include "core/ZException.h"
#include "imagefiles/ImageDef.h"
#include "imagefiles/ImageDefCache2.h"
#include "ZImage/ZImage.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

CachedIDVersion::~CachedIDVersion()
{
    delete picture;
}

// A raw file of 8 bits and a 16-bit file that is not raw both read from the source; a 16-bit raw
// file does not.
ImageDefCacheItem::ImageDefCacheItem(ImageDefCache2* cache, const ImageDef* image, const QString& key)
    : cache(cache),
      key(key),
      path(image->FileName()),
      pathUtf8(image->FileName().toUtf8().toStdString()),
      fileCols(image->nCols()),
      fileRows(image->nRows()),
      fileDepth(image->nDepth()),
      readFromSource(!(image->IsRaw() && image->nDepth() != 8))
{
}

ImageDefCacheItem::~ImageDefCacheItem()
{
    qDeleteAll(versions);
}

// Read without the cache mutex: callers hold the item's mutex, and taking the cache's after it
// would reverse the lock order.
int32_t ImageDefCacheItem::Now() const
{
    return cache->useCounter.load();
}

// Counts a pixel as four channels: 4 bytes at 8 bits, 8 at 16 bits, so 6000 x 4000 at 16 bits
// gives 192,000,000. The casts come first so that the products cannot overflow 32 bits.
int64_t ImageDefCacheItem::Bytes(const CachedIDVersion* version)
{
    return int64_t(version->cols) * int64_t(version->rows) * int64_t(version->depth / 2);
}

// Must be called once per load and paired with one Uncounted per free; the purge measures by this
// total.
void ImageDefCacheItem::Counted(const CachedIDVersion* version)
{
    loadedBytes.fetch_add(Bytes(version), std::memory_order_release);
}

void ImageDefCacheItem::Uncounted(const CachedIDVersion* version)
{
    loadedBytes.fetch_sub(Bytes(version), std::memory_order_release);
}

CachedIDVersion* ImageDefCacheItem::FindVersion(int cols, int rows, int depth) const
{
    for (CachedIDVersion* v : versions)
        if (v->cols == cols && v->rows == rows && v->depth == depth)
            return v;
    return nullptr;
}

// Both sides must be strictly greater: for 800 x 600 a loaded 1600 x 1200 serves, an 800 x 1200
// does not. The first match in the list is taken, not the smallest.
CachedIDVersion* ImageDefCacheItem::FindLarger(int cols, int rows, int depth) const
{
    for (CachedIDVersion* v : versions)
        if (v->loaded && v->depth == depth && v->cols > cols && v->rows > rows)
            return v;
    return nullptr;
}

bool ImageDefCacheItem::Matches(const ZImage& picture, const CachedIDVersion& version) const
{
    // A file replaced since the probe may hold another picture: callers index
    // the result with the version's size, so anything else is refused.
    return picture.IsValid() && picture.getNCols() == version.cols && picture.getNRows() == version.rows &&
           picture.getNDepth() == version.depth;
}

// Brings a listed version back into memory. The lock is taken before the read, so each failure
// path gives it back; the record stays listed and a later lock tries again.
ZImage* ImageDefCacheItem::Load(CachedIDVersion* version, bool lock)
{
    if (lock)
        ++version->lockCount;
    version->lastUse = Now();
    if (version->loaded)
        return version->picture;

    auto giveBack = [&] {
        if (lock && version->lockCount > 0)
            --version->lockCount;
    };
    auto picture = std::make_unique<ZImage>();
    try
    {
        if (!readFromSource)
            picture->ID_Read(CacheFileName(version).toUtf8().toStdString(), true);
        else if (version->cols == fileCols && version->rows == fileRows)
            picture->ID_Read(pathUtf8, version->depth != 8);
        else
            picture->ID_ReadReduced(pathUtf8, version->depth != 8, version->cols, version->rows);
    }
    catch (...)
    {
        giveBack();
        throw;
    }
    if (!Matches(*picture, *version))
    {
        qDebug("ImageDefCacheItem::Load citem->zimage == NULL");
        giveBack();
        return nullptr;
    }
    version->picture = picture.release();
    version->loaded = true;
    Counted(version);
    return version->picture;
}

// The result belongs to the caller, neither listed nor counted yet. It carries one lock, which
// Lock either passes on or drops after deriving from it.
CachedIDVersion* ImageDefCacheItem::LoadFullSize()
{
    auto full = std::make_unique<CachedIDVersion>(fileCols, fileRows, fileDepth);
    full->picture = new ZImage();
    full->picture->ID_Read(pathUtf8, true);
    if (!Matches(*full->picture, *full))
        return nullptr;
    full->loaded = true;
    full->lockCount = 1;
    full->lastUse = Now();
    return full.release();
}

ZImage* ImageDefCacheItem::Lock(int cols, int rows, bool keepDepth)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int depth = keepDepth ? fileDepth : 8;
    if (CachedIDVersion* found = FindVersion(cols, rows, depth))
        return Load(found, true);

    // Held apart from the list until its picture is complete: a throw or a null return destroys it
    // with its picture, although its flags already say loaded and locked.
    auto made = std::make_unique<CachedIDVersion>(cols, rows, depth);
    made->loaded = true;
    made->lockCount = 1;
    made->lastUse = Now();
    made->picture = new ZImage();

    if (readFromSource)
    {
        if (CachedIDVersion* larger = FindLarger(cols, rows, depth))
            larger->picture->Resize(*made->picture, cols, rows, 1);
        else if (cols == fileCols && rows == fileRows)
            made->picture->ID_Read(pathUtf8, depth != 8);
        else
            made->picture->ID_ReadReduced(pathUtf8, depth != 8, cols, rows);
        if (!Matches(*made->picture, *made))
            return nullptr;
        versions.append(made.get());
        Counted(made.get());
        return made.release()->picture;
    }

    if (cache->folder.isEmpty())
        throw ZException((QLatin1Char('\n') +
                          QCoreApplication::translate("ZException",
                                                      "The picture cache folder cannot be made in \"%1\"")
                              .arg(QDir::tempPath()))
                             .toUtf8()
                             .toStdString(),
                         std::string());

    // Disk-cache item: everything derives from the full picture, decoded once.
    CachedIDVersion* full = FindVersion(fileCols, fileRows, fileDepth);
    // The full picture may have been freed; Load then reads it back from its cache file instead of
    // decoding the raw file again. The lock this adds is temporary.
    if (full)
    {
        if (!Load(full, true))
            return nullptr;
    }
    else
    {
        std::unique_ptr<CachedIDVersion> madeFull(LoadFullSize());
        if (!madeFull)
            return nullptr;
        // Written before it is listed, because Load counts on a cache file for every listed
        // version of such an item.
        madeFull->picture->ID_WriteToCache(CacheFileName(madeFull.get()).toUtf8().toStdString());
        full = madeFull.release();
        versions.append(full);
        Counted(full);
    }
    // True only for a full picture just made, since a listed one would have been found at the
    // start.
    if (full->cols == cols && full->rows == rows && full->depth == depth)
        return full->picture;  // the lock taken on it is the caller's

    try
    {
        if (full->depth == depth)
        {
            full->picture->Resize(*made->picture, cols, rows, 1);
        }
        else
        {
            ZImage resized;
            full->picture->Resize(resized, cols, rows, 1);
            resized.ConvertTo(*made->picture, static_cast<uint16_t>(full->picture->getType()), 8);
        }
        made->picture->ID_WriteToCache(CacheFileName(made.get()).toUtf8().toStdString());
    }
    catch (...)
    {
        // Without this the full picture would stay locked and could not be freed.
        if (full->lockCount > 0)
            --full->lockCount;
        throw;
    }
    if (full->lockCount > 0)
        --full->lockCount;
    versions.append(made.get());
    Counted(made.get());
    return made.release()->picture;
}

// An unknown version or a count of 0 is ignored. The picture stays loaded until FreeUnlocked runs.
void ImageDefCacheItem::Unlock(int cols, int rows, bool keepDepth)
{
    std::lock_guard<std::mutex> lock(mutex);
    CachedIDVersion* v = FindVersion(cols, rows, keepDepth ? fileDepth : 8);
    if (v && v->lockCount > 0)
        --v->lockCount;
}

bool ImageDefCacheItem::HasFreeable()
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const CachedIDVersion* v : versions)
        if (v->loaded && v->lockCount == 0)
            return true;
    return false;
}

int ImageDefCacheItem::LastUse()
{
    std::lock_guard<std::mutex> lock(mutex);
    int last = -1;
    for (const CachedIDVersion* v : versions)
        if (v->loaded && v->lastUse > last)
            last = v->lastUse;
    return last;
}

int64_t ImageDefCacheItem::memUsed()
{
    std::lock_guard<std::mutex> lock(mutex);
    int64_t total = 0;
    for (const CachedIDVersion* v : versions)
        if (v->loaded)
            total += Bytes(v);
    return total;
}

// Clears flag and pointer together, so the next Lock goes through Load rather than returning a
// deleted picture.
void ImageDefCacheItem::FreeUnlocked()
{
    std::lock_guard<std::mutex> lock(mutex);
    for (CachedIDVersion* v : versions)
        if (v->loaded && v->lockCount == 0)
        {
            v->loaded = false;
            Uncounted(v);
            delete v->picture;
            v->picture = nullptr;
        }
}

// Padding keeps sizes of up to five digits from running together: 6000 x 4000 at 16 bits ends in
// _0600004000016.tif. RemoveCacheFiles finds the files by the prefix in front.
QString ImageDefCacheItem::CacheFileName(const CachedIDVersion* version) const
{
    QString name;
    if (version->cols == 0 || version->rows == 0 || version->depth == 0)
        name = QStringLiteral("%1_*.*").arg(key);
    else
        name = QStringLiteral("%1_%2%3%4.tif")
                   .arg(key)
                   .arg(version->cols, 5, 10, QLatin1Char('0'))
                   .arg(version->rows, 5, 10, QLatin1Char('0'))
                   .arg(version->depth, 3, 10, QLatin1Char('0'));
    return cache->folder + QDir::separator() + cache->prefix + QLatin1Char('_') + name;
}

// Leaves both outputs untouched when there is no such version.
bool ImageDefCacheItem::VersionState(int cols, int rows, bool keepDepth, bool* loaded, int* lockCount)
{
    std::lock_guard<std::mutex> lock(mutex);
    const CachedIDVersion* v = FindVersion(cols, rows, keepDepth ? fileDepth : 8);
    if (!v)
        return false;
    *loaded = v->loaded;
    *lockCount = v->lockCount;
    return true;
}
