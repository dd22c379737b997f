// The decoded-picture cache: versions, locks, the purge, keys, and the
// mended faults (shared items, thumbnail failure, swapped files, private
// folder, UTF-8 keys).
#include "CacheTestSupport.h"

#include "imagefiles/QMD5.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <sys/stat.h>

using namespace filestest;

namespace
{
using CacheTest = CacheFixture;

// Drives the picture cache through image descriptions: a test writes solid-colour files, probes
// them, locks versions by columns, rows and a keep-depth flag, then reads back lock counts, loaded
// state and memory use. The colour tells which file, or which state of a rewritten file, a version
// was made from. Locks are paired with unlocks because a locked version is not purged, and
// dropping a description that still holds one stops the process. Only one cache may exist at a
// time, so a test that needs a new one resets the fixture's first.
TEST_F(CacheTest, LockTwiceSamePictureNeedsTwoUnlocks)
{
    WriteSolid(dir + "/a.jpg", 120, 60, GFL_RGB, 8, "jpeg", 200, 30, 30);
    auto d = ProbeFile(dir + "/a.jpg");
    ZImage* first = d->Lock(60, 30, false);
    ZImage* second = d->Lock(60, 30, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getNCols(), 60);
    EXPECT_EQ(first->getNRows(), 30);
    EXPECT_EQ(LockCount(*d, 60, 30, false), 2);
    cache->SetMemoryLimit(0);
    d->Unlock(60, 30, false);
    d->Unlock(60, 30, false);
    // One unlock more than there were locks: the count goes 2, 1, 0 and must stay at 0.
    d->Unlock(60, 30, false);
    EXPECT_EQ(LockCount(*d, 60, 30, false), 0);
    // Most recent picture: stays although over the limit.
    EXPECT_TRUE(Loaded(*d, 60, 30, false));
}

TEST_F(CacheTest, LargerVersionMustBeStrictlyLargerOnBothSides)
{
    const std::string path = dir + "/a.jpg";
    WriteSolid(path, 800, 400, GFL_RGB, 8, "jpeg", 250, 0, 0);
    auto d = ProbeFile(path);
    ZImage* full = d->Lock(800, 400, false);
    EXPECT_TRUE(NearColour(*full, 250, 0, 0));
    // Same size, another colour: what is read from the file shows it.
    WriteSolid(path, 800, 400, GFL_RGB, 8, "jpeg", 0, 0, 250);
    // The cached 800 x 400 is larger in rows only, its width being equal, so it may not serve as
    // the source. The blue of the rewritten file proves a fresh read.
    ZImage* sameWidth = d->Lock(800, 300, false);
    EXPECT_EQ(sameWidth->getNRows(), 300);
    EXPECT_TRUE(NearColour(*sameWidth, 0, 0, 250)) << "800 x 300 must be read from the file";
    // Both cached versions are now larger on both sides, the red 800 x 400 and the blue 800 x 300.
    // Red shows that the first of them was the source and that the file was not read.
    ZImage* smaller = d->Lock(400, 200, false);
    EXPECT_TRUE(NearColour(*smaller, 250, 0, 0)) << "400 x 200 must be resampled from 800 x 400";
    d->Unlock(800, 400, false);
    d->Unlock(800, 300, false);
    d->Unlock(400, 200, false);
}

TEST_F(CacheTest, KeepDepthMakesASeparateVersion)
{
    WriteSolid(dir + "/a.tif", 64, 32, GFL_RGB, 16, "tiff", 10, 20, 30);
    auto d = ProbeFile(dir + "/a.tif");
    ASSERT_EQ(d->nDepth(), 16);
    ZImage* eight = d->Lock(64, 32, false);
    ZImage* sixteen = d->Lock(64, 32, true);
    EXPECT_NE(eight, sixteen);
    EXPECT_EQ(eight->getNDepth(), 8);
    EXPECT_EQ(sixteen->getNDepth(), 16);
    EXPECT_TRUE(NearColour(*eight, 10, 20, 30, 1));
    EXPECT_TRUE(NearColour(*sixteen, 10, 20, 30, 1));
    // Four components a pixel, one byte each at 8 bits and two at 16: 8192 + 16384 = 24576 bytes.
    EXPECT_EQ(cache->MemoryUsed(), 64 * 32 * 4 + 64 * 32 * 8);
    d->Unlock(64, 32, false);
    d->Unlock(64, 32, true);
}

TEST_F(CacheTest, PurgeFreesOlderPicturesFirstButNeverTheNewest)
{
    cache->SetMemoryLimit(1);  // 1 MiB; each full version below counts 2,000,000 bytes
    WriteSolid(dir + "/a.jpg", 1000, 500, GFL_RGB, 8, "jpeg", 1, 2, 3);
    WriteSolid(dir + "/b.jpg", 1000, 500, GFL_RGB, 8, "jpeg", 1, 2, 3);
    auto a = ProbeFile(dir + "/a.jpg");
    auto b = ProbeFile(dir + "/b.jpg");

    a->Lock(1000, 500, false);
    // A second version of the same picture, 20000 bytes, to show that the purge spares or frees a
    // picture's unlocked versions together.
    a->Lock(100, 50, false);
    a->Unlock(1000, 500, false);
    a->Unlock(100, 50, false);
    // The two versions hold 2,020,000 bytes against a limit of 1,048,576, yet both outlive the
    // unlock because no other picture is newer.
    EXPECT_TRUE(Loaded(*a, 1000, 500, false)) << "the most recent picture stays";

    b->Lock(1000, 500, false);
    b->Unlock(1000, 500, false);
    // a is older: all its unlocked versions go; b stays as the newest.
    EXPECT_FALSE(Loaded(*a, 1000, 500, false));
    EXPECT_FALSE(Loaded(*a, 100, 50, false));
    EXPECT_TRUE(Loaded(*b, 1000, 500, false));
    // Still above the limit: b alone takes 1000 x 500 x 4 bytes, and the newest picture is exempt.
    EXPECT_EQ(cache->MemoryUsed(), 2000000);

    // A freed version keeps its record and comes back on the next lock.
    EXPECT_EQ(LockCount(*a, 1000, 500, false), 0);
    ZImage* again = a->Lock(1000, 500, false);
    EXPECT_EQ(again->getNCols(), 1000);
    a->Unlock(1000, 500, false);
}

TEST_F(CacheTest, MemoryCountsFourComponentsOfHalfTheDepth)
{
    WriteSolid(dir + "/big.jpg", 8000, 4000, GFL_RGB, 8, "jpeg", 9, 9, 9);
    auto d = ProbeFile(dir + "/big.jpg");
    d->Lock(8000, 4000, false);
    // 8000 x 4000 x 4 bytes: a fourth component is counted although the file has three. The sum
    // also stays below the default limit of 256 MiB.
    EXPECT_EQ(cache->MemoryUsed(), 128000000);
    d->Unlock(8000, 4000, false);
}

TEST_F(CacheTest, DeletedFileIsNotFoundDespiteCachedVersions)
{
    WriteSolid(dir + "/a.jpg", 40, 20, GFL_RGB, 8, "jpeg", 1, 2, 3);
    auto d = ProbeFile(dir + "/a.jpg");
    d->Lock(40, 20, false);
    d->Unlock(40, 20, false);
    ASSERT_TRUE(Loaded(*d, 40, 20, false));
    std::filesystem::remove(dir + "/a.jpg");
    // The version is still in memory, so the error shows that Lock checks the file before it
    // answers from the cache.
    const ZException e = Caught([&] { d->Lock(40, 20, false); });
    EXPECT_EQ(std::string(e.what()), "\nFile \"" + dir + "/a.jpg\" is not found");
    EXPECT_STREQ(e.where(), "");
}

TEST_F(CacheTest, KeysAreDigestsOfTheExactName)
{
    EXPECT_EQ(QMD5::Hash(QString()), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(QMD5::Hash("abc"), "900150983CD24FB0D6963F7D28E17F72");

    WriteSolid(dir + "/a.jpg", 40, 20, GFL_RGB, 8, "jpeg", 250, 0, 0);
    // Differs from the first name only in case, so the test needs a file system that tells the two
    // apart; elsewhere this write would replace the first file.
    WriteSolid(dir + "/A.jpg", 40, 20, GFL_RGB, 8, "jpeg", 0, 250, 0);
    auto lower = ProbeFile(dir + "/a.jpg");
    auto upper = ProbeFile(dir + "/A.jpg");
    EXPECT_TRUE(NearColour(*lower->Lock(40, 20, false), 250, 0, 0));
    EXPECT_TRUE(NearColour(*upper->Lock(40, 20, false), 0, 250, 0));
    EXPECT_EQ(cache->ItemCount(), 2);
    lower->Unlock(40, 20, false);
    upper->Unlock(40, 20, false);
}

TEST_F(CacheTest, NamesTheLocaleCannotEncodeKeepTheirOwnItems)
{
    QTextCodec* before = QTextCodec::codecForLocale();
    // Latin-1 has neither character, so both names turn into the same local bytes. A key made from
    // those bytes would give two files one item.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const QString moon = Q(dir) + QString::fromUtf8("/月.jpg");
    const QString sun = Q(dir) + QString::fromUtf8("/日.jpg");
    // These checks are EXPECT, not ASSERT, so that a failure still reaches the line that puts the
    // old codec back.
    EXPECT_EQ(moon.toLocal8Bit(), sun.toLocal8Bit()) << "the locale must lose these characters";
    EXPECT_NE(QMD5::Hash(moon), QMD5::Hash(sun));
    // Qt names files through the locale too: lock them under UTF-8.
    QTextCodec::setCodecForLocale(before);
    WriteSolid(moon.toStdString(), 40, 20, GFL_RGB, 8, "jpeg", 250, 0, 0);
    WriteSolid(sun.toStdString(), 40, 20, GFL_RGB, 8, "jpeg", 0, 0, 250);
    auto a = ProbeFile(moon.toStdString());
    auto b = ProbeFile(sun.toStdString());
    EXPECT_TRUE(NearColour(*a->Lock(40, 20, false), 250, 0, 0));
    EXPECT_TRUE(NearColour(*b->Lock(40, 20, false), 0, 0, 250));
    a->Unlock(40, 20, false);
    b->Unlock(40, 20, false);
}

TEST_F(CacheTest, TwoDescriptionsOfOneFileShareAnItemSafely)
{
    WriteSolid(dir + "/a.jpg", 40, 20, GFL_RGB, 8, "jpeg", 0, 250, 0);
    auto first = ProbeFile(dir + "/a.jpg");
    auto second = ProbeFile(dir + "/a.jpg");
    ZImage* held = first->Lock(40, 20, false);
    // Adds a smaller version through the other description while the first still holds its own
    // lock on the shared item.
    second->Lock(20, 10, false);
    second->Unlock(20, 10, false);
    second.reset();  // must neither assert nor free what first holds
    EXPECT_EQ(cache->ItemCount(), 1);
    EXPECT_TRUE(NearColour(*held, 0, 250, 0));
    EXPECT_EQ(LockCount(*first, 40, 20, false), 1);
    first->Unlock(40, 20, false);
    first.reset();
    // The item goes with its last description, not with the first one dropped.
    EXPECT_EQ(cache->ItemCount(), 0);
}

TEST_F(CacheTest, ThumbnailFailureLeavesNothingLocked)
{
    WriteSolid(dir + "/a.jpg", 40, 20, GFL_RGB, 8, "jpeg", 1, 2, 3);
    auto d = ProbeFile(dir + "/a.jpg");
    // A static switch that outlives this description, so it has to be turned off again before the
    // later locks.
    ImageDef::FailHighResThumbnailForTests(true);
    EXPECT_THROW(d->Lock(40, 20, false), ZException);
    // 0 rather than -1: the version has a record, but its lock was taken back when the thumbnail
    // failed.
    EXPECT_EQ(LockCount(*d, 40, 20, false), 0);
    EXPECT_FALSE(d->HasThumbnailHighRes());
    ImageDef::FailHighResThumbnailForTests(false);
    d->Lock(40, 20, false);
    // Exactly 1 shows that the failed attempt left no count behind.
    EXPECT_EQ(LockCount(*d, 40, 20, false), 1);
    d->Unlock(40, 20, false);
}

TEST_F(CacheTest, HighResolutionThumbnailComesFromTheFirstLock)
{
    WriteSolid(dir + "/pano.jpg", 6000, 3000, GFL_RGB, 8, "jpeg", 1, 2, 3);
    auto d = ProbeFile(dir + "/pano.jpg");
    d->Lock(6000, 3000, false);
    d->Unlock(6000, 3000, false);
    ASSERT_TRUE(d->HasThumbnailHighRes());
    // Both sides fit the full size divided by 32 with the fraction dropped: 6000 / 32 = 187.5
    // gives 187, and 3000 / 32 = 93.75 gives 93.
    EXPECT_EQ(d->HighResThumbnail()->getNCols(), 187);
    EXPECT_EQ(d->HighResThumbnail()->getNRows(), 93);
    const ZImage* made = d->HighResThumbnail();
    d->Lock(300, 150, false);
    d->Unlock(300, 150, false);
    // The same pointer means that the later, smaller lock did not build the thumbnail again.
    EXPECT_EQ(d->HighResThumbnail(), made);
    EXPECT_EQ(d->HighResThumbnail()->getNCols(), 187);
}

TEST_F(CacheTest, FileSwappedForASmallerOneThrows)
{
    const std::string path = dir + "/a.png";
    WriteSolid(path, 200, 100, GFL_RGB, 8, "png", 1, 2, 3);
    auto d = ProbeFile(path);
    // The description was probed earlier and still says 200 x 100, so the lock asks for more than
    // the file now has.
    WriteSolid(path, 100, 50, GFL_RGB, 8, "png", 1, 2, 3);
    const ZException e = Caught([&] { d->Lock(200, 100, false); });
    EXPECT_EQ(std::string(e.what()), "\nLock(" + path + ") failed 200 x 100, 0)");
    // -1 stands for no record at all, while 0 would mean a record without locks, as a purged
    // version has.
    EXPECT_EQ(LockCount(*d, 200, 100, false), -1) << "no version is kept";
    EXPECT_EQ(cache->MemoryUsed(), 0);
}

TEST_F(CacheTest, FailedReloadLeavesTheVersionUnloaded)
{
    cache->SetMemoryLimit(0);
    WriteSolid(dir + "/a.jpg", 40, 20, GFL_RGB, 8, "jpeg", 1, 2, 3);
    WriteSolid(dir + "/b.jpg", 40, 20, GFL_RGB, 8, "jpeg", 1, 2, 3);
    auto a = ProbeFile(dir + "/a.jpg");
    auto b = ProbeFile(dir + "/b.jpg");
    a->Lock(40, 20, false);
    a->Unlock(40, 20, false);
    // With a limit of 0, locking b makes it the newest picture and lets a's unlocked version be
    // freed, so the next lock of a must read the file.
    b->Lock(40, 20, false);
    b->Unlock(40, 20, false);
    ASSERT_FALSE(Loaded(*a, 40, 20, false));
    // What remains is b's version, 40 x 20 x 4 = 3200 bytes, kept because b is the newest.
    const int64_t before = cache->MemoryUsed();
    WriteFile(dir + "/a.jpg", {0xFF, 0xD8, 0xFF});
    EXPECT_THROW(a->Lock(40, 20, false), ZException);
    EXPECT_FALSE(Loaded(*a, 40, 20, false));
    // The record from the first, successful lock survives the failed reload, hence 0 and not -1.
    EXPECT_EQ(LockCount(*a, 40, 20, false), 0);
    // Both memory figures must match the earlier value, or the failed load would leave bytes
    // counted for a picture that is not there.
    EXPECT_EQ(cache->MemoryUsed(), before);
    EXPECT_EQ(cache->MemoryCounted(), before);
}

TEST_F(CacheTest, FileBrokenBetweenLocksThrowsAndKeepsNoLock)
{
    cache->SetMemoryLimit(0);
    WriteSolid(dir + "/other.jpg", 40, 20, GFL_RGB, 8, "jpeg", 1, 2, 3);
    auto other = ProbeFile(dir + "/other.jpg");
    const std::vector<uint8_t> garbage(3000, 0x5A);
    // Three ways to break the file: 0 cuts it to a third, 1 fills it with other bytes, 2 puts a
    // folder in its place.
    for (int kind = 0; kind < 3; ++kind)
    {
        const std::string path = dir + "/p" + std::to_string(kind) + ".jpg";
        WriteSolid(path, 80, 40, GFL_RGB, 8, "jpeg", 1, 2, 3);
        auto d = ProbeFile(path);
        d->Lock(80, 40, false);
        d->Unlock(80, 40, false);
        other->Lock(40, 20, false);  // frees d's version
        other->Unlock(40, 20, false);
        // Without this the 80 x 40 version could be answered from memory and the broken file would
        // not be read.
        ASSERT_FALSE(Loaded(*d, 80, 40, false));
        const std::vector<uint8_t> bytes = ReadFile(path);
        if (kind == 0)
            WriteFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 3));
        else if (kind == 1)
            WriteFile(path, garbage);
        else
        {
            std::filesystem::remove(path);
            std::filesystem::create_directories(path);
        }
        // The first size has a record from the lock above; the other two are new to the cache.
        for (const auto& [cols, rows] : {std::pair<int, int>{80, 40}, {40, 20}, {20, 10}})
        {
            ZImage* picture = nullptr;
            try
            {
                picture = d->Lock(cols, rows, false);
            }
            catch (const ZException&)
            {
            }
            // Throwing is the normal outcome and leaves the pointer null. A picture is accepted
            // for kind 0 alone, and its lock has to be given back.
            if (picture)
            {
                // A truncated JPEG may still decode (grey rows): then it has the size.
                EXPECT_EQ(kind, 0);
                EXPECT_EQ(picture->getNCols(), cols);
                d->Unlock(cols, rows, false);
            }
            // At most 0 covers both outcomes: 0 for a version with a record, -1 for a size that
            // was never kept.
            EXPECT_LE(LockCount(*d, cols, rows, false), 0) << kind << ": " << cols;
        }
        if (kind == 2)
            std::filesystem::remove(path);
    }
}

TEST_F(CacheTest, PrivateFolderAndForeignFilesInTheTempFolder)
{
    const QString folder = cache->Folder();
    ASSERT_FALSE(folder.isEmpty());
    // The folder must lie directly in the temporary folder, not deeper.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    struct stat st{};
    ASSERT_EQ(::stat(folder.toUtf8().constData(), &st), 0);
    // The mask leaves the permission bits: full access for the owner, none for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Files of this run's name pattern in the shared folder are not ours.
    const std::string tmp = QDir::tempPath().toStdString();
    const std::string planted = tmp + "/" + cache->Prefix().toStdString() + "_x.tif";
    WriteFile(planted, {1, 2, 3});
    const std::string link = tmp + "/" + cache->Prefix().toStdString() + "_link.tif";
    // The link points at the planted file, so a clean-up that follows it would show as the loss of
    // that file, and one that deletes by name as the loss of either.
    std::filesystem::create_symlink(planted, link);
    // Runs the cache's destructor, which has to remove its own folder and leave the two planted
    // entries.
    cache.reset();
    EXPECT_TRUE(std::filesystem::exists(planted));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the private folder goes with the cache";
    // Starting a cache must not sweep the shared folder either. This works only after the reset,
    // since a second live cache stops the process.
    cache = std::make_unique<ImageDefCache2>();
    EXPECT_TRUE(std::filesystem::exists(planted));
}

TEST_F(CacheTest, NoCacheGivesAnError)
{
    cache.reset();
    ImageDef d;
    // With no cache to ask, Lock has to report the problem as an exception that the caller can
    // catch.
    EXPECT_THROW(d.Lock(1, 1, false), ZException);
}

using CacheDeathTest = CacheFixture;

// EXPECT_DEATH runs its statement in a child process and matches the error output, so the
// fixture's cache is untouched here. The pattern repeats the checked expression letter for letter;
// renaming that variable means changing this text too.
TEST_F(CacheDeathTest, SecondCacheStops)
{
    EXPECT_DEATH(ImageDefCache2 second, "s_intance==NULL");
}

TEST_F(CacheDeathTest, RemovingALockedPictureStops)
{
    WriteSolid(dir + "/a.jpg", 40, 20, GFL_RGB, 8, "jpeg", 1, 2, 3);
    auto d = ProbeFile(dir + "/a.jpg");
    d->Lock(40, 20, false);
    // The brackets are escaped because the text is a regular expression.
    EXPECT_DEATH(d.reset(), "pIDCI->memUsed\\(\\) == 0");
    // Only the child process dropped d. Here the lock is still held, and without this unlock the
    // end of the test would hit the same check.
    d->Unlock(40, 20, false);
}
}  // namespace
