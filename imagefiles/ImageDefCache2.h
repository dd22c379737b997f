// ImageDefCache2: the process's one decoded-picture cache. Pictures are locked
// through their description (ImageDef::Lock / Unlock) at any size, with or
// without the file's depth; each size and depth is one version, kept while
// locked, and at each unlock unlocked versions are freed, least recently used
// picture first, until the loaded versions fit the memory limit. Raw files of
// more than 8 bits are decoded once at full size and their other versions
// kept as TIFF files in a private folder made for this run.
//
// Lock order: the cache mutex before an item's mutex, never the reverse.
// Decoding holds only the item's mutex, so different pictures decode at once.
#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class ImageDef;
class ImageDefCacheItem;
class QTemporaryDir;
class ZImage;

class ImageDefCache2
{
public:
    // Registers the instance; a second one stops the program.
    ImageDefCache2();
    // Removes this run's disk-cache files and folder and every item.
    ~ImageDefCache2();
    ImageDefCache2(const ImageDefCache2&) = delete;
    ImageDefCache2& operator=(const ImageDefCache2&) = delete;

    static ImageDefCache2* Instance() { return s_intance.load(std::memory_order_acquire); }
    // The instance; ZException when there is none.
    static ImageDefCache2* CheckedInstance();

    // The picture at cols x rows, 8 bits or the file's depth with keepDepth,
    // locked until the matching Unlock. ZException for a missing file, a read
    // that fails or gives another size than the description's, and a failed
    // disk-cache write; no lock is kept then.
    ZImage* Lock(ImageDef* image, int cols, int rows, bool keepDepth);
    void Unlock(ImageDef* image, int cols, int rows, bool keepDepth);
    // Called by a description's destructor: forgets the description; the
    // item and its versions go with the last description of the file, which
    // must hold no lock.
    void Remove(ImageDef* image);
    void RemoveCacheFiles();

    // Settings and state, for tests and benchmarks.
    void SetMemoryLimit(int mebibytes);
    int MemoryLimit() const;
    bool IsLoaded(ImageDef* image, int cols, int rows, bool keepDepth);
    // Frees the picture's unlocked versions (their records stay).
    void FreeUnlocked(ImageDef* image);
    // Whether the version exists, and its state.
    bool VersionState(ImageDef* image, int cols, int rows, bool keepDepth, bool* loaded, int* lockCount);
    // Recounted from the versions, and as kept by the items' counters.
    int64_t MemoryUsed();
    int64_t MemoryCounted();
    int ItemCount();
    QString Folder() const { return folder; }
    QString Prefix() const { return prefix; }

private:
    friend class ImageDefCacheItem;

    // Callers hold the mutex.
    ImageDefCacheItem* Find(const ImageDef* image) const;
    void Purge();

    static std::atomic<ImageDefCache2*> s_intance;

    QString prefix;
    QString folder;  // empty when the private folder could not be made
    std::unique_ptr<QTemporaryDir> privateFolder;
    int32_t memoryLimit = 256;
    mutable std::mutex mutex;
    std::atomic<int32_t> useCounter{0};
    QHash<QString, ImageDefCacheItem*> items;
};
