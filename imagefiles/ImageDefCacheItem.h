// One picture file in the decoded-picture cache, and its versions (one per
// size and depth). Versions, their flags, lock counts and pictures are read
// and changed only under the item's mutex.
#pragma once

#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <mutex>

class ImageDef;
class ImageDefCache2;
class ZImage;

// One size and depth of a picture.
struct CachedIDVersion
{
    CachedIDVersion(int32_t cols, int32_t rows, int32_t depth) : cols(cols), rows(rows), depth(depth) {}
    ~CachedIDVersion();
    CachedIDVersion(const CachedIDVersion&) = delete;
    CachedIDVersion& operator=(const CachedIDVersion&) = delete;

    int32_t cols;
    int32_t rows;
    int32_t depth;           // 8, or the file's depth when the caller keeps it
    bool loaded = false;
    int32_t lockCount = 0;   // never below 0
    int32_t lastUse = 0;     // the cache's use counter at the last lock or load
    ZImage* picture = nullptr;  // when loaded; owned
};

class ImageDefCacheItem
{
public:
    // Copies what it needs of the description (path, size, depth, raw flag):
    // the item outlives any one description of its file.
    ImageDefCacheItem(ImageDefCache2* cache, const ImageDef* image, const QString& key);
    ~ImageDefCacheItem();
    ImageDefCacheItem(const ImageDefCacheItem&) = delete;
    ImageDefCacheItem& operator=(const ImageDefCacheItem&) = delete;

    // The version, decoded and locked; null when a read gave a picture of
    // another size or depth than the version's (the file changed).
    ZImage* Lock(int cols, int rows, bool keepDepth);
    void Unlock(int cols, int rows, bool keepDepth);

    bool HasFreeable();
    // Greatest last use among loaded versions, -1 when none is loaded.
    int LastUse();
    // Sum over loaded versions of cols * rows * (depth / 2).
    int64_t memUsed();
    // The same sum, kept up to date as versions are loaded and freed, read
    // without the item's mutex: the purge uses it so that measuring does not
    // wait for a picture being decoded.
    int64_t memCounted() const { return loadedBytes.load(std::memory_order_acquire); }
    void FreeUnlocked();
    QString CacheFileName(const CachedIDVersion* version) const;

    // Descriptions that locked through this item; called under the cache mutex.
    void AddUser(const ImageDef* image) { users.insert(image); }
    bool RemoveUser(const ImageDef* image) { return users.remove(image); }
    bool HasUsers() const { return !users.isEmpty(); }

    // Tests: whether the version exists, and its state.
    bool VersionState(int cols, int rows, bool keepDepth, bool* loaded, int* lockCount);

private:
    // Callers hold the mutex.
    ZImage* Load(CachedIDVersion* version, bool lock);
    CachedIDVersion* LoadFullSize();
    CachedIDVersion* FindVersion(int cols, int rows, int depth) const;
    CachedIDVersion* FindLarger(int cols, int rows, int depth) const;
    bool Matches(const ZImage& picture, const CachedIDVersion& version) const;
    int32_t Now() const;
    // Callers hold the mutex, at the moment a version becomes loaded (listed)
    // or stops being loaded.
    void Counted(const CachedIDVersion* version);
    void Uncounted(const CachedIDVersion* version);
    static int64_t Bytes(const CachedIDVersion* version);

    ImageDefCache2* cache;
    QString key;
    QString path;
    std::string pathUtf8;
    int32_t fileCols;
    int32_t fileRows;
    int32_t fileDepth;
    bool readFromSource;  // false: raw file of more than 8 bits, through the disk cache
    QVector<CachedIDVersion*> versions;
    std::mutex mutex;
    QSet<const ImageDef*> users;
    std::atomic<int64_t> loadedBytes{0};  // memUsed, written under the mutex
};
