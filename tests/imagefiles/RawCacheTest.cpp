// Raw files of more than 8 bits go through the disk cache: decoded once at
// full size, every version derived from it and kept as a TIFF file in the
// cache's private folder.
#include "CacheTestSupport.h"

#include "imagekit/DngWriter.h"

#include <optional>
#include <QDir>

#include <cstring>

using namespace filestest;

namespace
{
class RawCacheTest : public CacheFixture
{
protected:
    // A 2048 x 1024 camera raw file (no rotation).
    std::unique_ptr<ImageDef> Raw(const std::string& name = "shot.dng")
    {
        const std::string path = dir + "/" + name;
        dngwriter::DngOptions o;
        o.rawWidth = 2048;
        o.rawHeight = 1024;
        o.orientation = 0;
        EXPECT_TRUE(dngwriter::WriteDng(path, o));
        auto d = ProbeFile(path);
        EXPECT_TRUE(d && d->IsRaw() && d->nDepth() == 16 && d->nCols() == 2048 && d->nRows() == 1024);
        return d;
    }
    QStringList CacheFiles() { return QDir(cache->Folder()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(RawCacheTest, VersionsDeriveFromOneFullDecodeKeptOnDisk)
{
    auto d = Raw();
    ASSERT_TRUE(d);
    ZImage* small = d->Lock(1024, 512, false);
    EXPECT_EQ(small->getNCols(), 1024);
    EXPECT_EQ(small->getNDepth(), 8);
    const QStringList files = CacheFiles();
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_TRUE(files[0].endsWith("_0102400512008.tif") || files[1].endsWith("_0102400512008.tif"));
    EXPECT_TRUE(files[0].endsWith("_0204801024016.tif") || files[1].endsWith("_0204801024016.tif"));
    for (const QString& f : files)
        EXPECT_TRUE(f.startsWith(cache->Prefix() + "_")) << f.toStdString();

    // The full version made for that lock serves the full size and depth.
    EXPECT_EQ(LockCount(*d, 2048, 1024, true), 0);
    ZImage* full = d->Lock(2048, 1024, true);
    EXPECT_EQ(full->getNDepth(), 16);
    EXPECT_EQ(LockCount(*d, 2048, 1024, true), 1);
    EXPECT_EQ(CacheFiles().size(), 2);
    d->Unlock(2048, 1024, true);

    // Freed, the small version comes back from its TIFF, not from the raw
    // file (which is no longer a picture).
    std::vector<uint8_t> before(small->getData(0, 0), small->getData(0, 0) + 1024 * 3);
    d->Unlock(1024, 512, false);
    cache->SetMemoryLimit(0);
    WriteSolid(dir + "/other.jpg", 40, 20, GFL_RGB, 8, "jpeg", 1, 2, 3);
    auto other = ProbeFile(dir + "/other.jpg");
    other->Lock(40, 20, false);
    other->Unlock(40, 20, false);
    ASSERT_FALSE(Loaded(*d, 1024, 512, false));
    WriteFile(dir + "/shot.dng", std::vector<uint8_t>(5000, 0x33));
    ZImage* again = d->Lock(1024, 512, false);
    ASSERT_EQ(again->getNCols(), 1024);
    EXPECT_EQ(std::memcmp(again->getData(0, 0), before.data(), before.size()), 0);
    d->Unlock(1024, 512, false);
    EXPECT_EQ(cache->MemoryCounted(), cache->MemoryUsed());
}

TEST_F(RawCacheTest, FailedCacheWriteKeepsNothing)
{
    auto d = Raw();
    ASSERT_TRUE(d);
    const std::string folder = cache->Folder().toStdString();
    std::filesystem::remove_all(folder);
    WriteFile(folder, {1});  // a plain file where the folder was
    EXPECT_THROW(d->Lock(1024, 512, false), ZException);
    EXPECT_EQ(LockCount(*d, 2048, 1024, true), -1) << "no full version kept";
    EXPECT_EQ(LockCount(*d, 1024, 512, false), -1);
    EXPECT_EQ(cache->MemoryUsed(), 0);
    EXPECT_EQ(cache->MemoryCounted(), 0);
    std::filesystem::remove(folder);
}

TEST_F(RawCacheTest, NoPrivateFolderGivesAClearError)
{
    auto d = Raw();
    ASSERT_TRUE(d);
    cache.reset();
    // The temporary folder is a plain file: the cache cannot make its folder.
    const char* before = std::getenv("TMPDIR");
    const std::optional<std::string> tmp = before ? std::optional<std::string>(before) : std::nullopt;
    const std::string plain = dir + "/not-a-folder";
    WriteFile(plain, {1});
    setenv("TMPDIR", plain.c_str(), 1);
    cache = std::make_unique<ImageDefCache2>();
    if (tmp)
        setenv("TMPDIR", tmp->c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(cache->Folder().isEmpty());
    const ZException e = Caught([&] { d->Lock(1024, 512, false); });
    EXPECT_NE(std::string(e.what()).find("cannot be made"), std::string::npos) << e.what();
    EXPECT_EQ(cache->MemoryUsed(), 0);
    // Pictures read from their files do not need the folder.
    WriteSolid(dir + "/a.jpg", 40, 20, GFL_RGB, 8, "jpeg", 200, 40, 90);
    auto jpeg = ProbeFile(dir + "/a.jpg");
    ZImage* picture = jpeg->Lock(40, 20, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getNCols(), 40);
    EXPECT_EQ(picture->getNRows(), 20);
    EXPECT_EQ(LockCount(*jpeg, 40, 20, false), 1);
    EXPECT_TRUE(NearColour(*picture, 200, 40, 90));
    jpeg->Unlock(40, 20, false);
}

TEST_F(RawCacheTest, ThumbnailFailureGivesTheFullLockBack)
{
    auto d = Raw();
    ASSERT_TRUE(d);
    ImageDef::FailHighResThumbnailForTests(true);
    EXPECT_THROW(d->Lock(1024, 512, false), ZException);
    EXPECT_EQ(LockCount(*d, 1024, 512, false), 0);
    EXPECT_EQ(LockCount(*d, 2048, 1024, true), 0);
}
}  // namespace
