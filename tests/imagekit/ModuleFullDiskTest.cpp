// Module saves onto a full file system (a small tmpfs mounted in a mount
// namespace of this test process only; skipped where mounting is not
// permitted): the save reports a failed write and the file already there stays.
#include "KitTestSupport.h"

#include <cerrno>
#include <cstring>

#include <fstream>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

using namespace kittest;

namespace
{
// Mounts a tmpfs of the given size at folder, in a mount namespace of this
// process; an empty text when it worked, else why not.
std::string MountSmallDisk(const std::filesystem::path& folder, const char* options)
{
    std::filesystem::create_directories(folder);
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts stay shared: ") + std::strerror(errno);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0)
        return std::string("mount not permitted: ") + std::strerror(errno);
    return {};
}

TEST(ModuleFullDisk, FailedWritesKeepTheOldFile)
{
    const auto folder = TempFolder() / "disk";
    if (const std::string why = MountSmallDisk(folder, "size=256k"); !why.empty())
        GTEST_SKIP() << why;

    BitmapPtr small = NewPicture(GFL_RGB, 8, 8, 8);
    FillPattern(*small, true);
    BitmapPtr big = NewPicture(GFL_RGB, 600, 600, 16);
    FillPattern(*big, true);  // noise: no compression brings it under 256 KB
    for (const char* format : {"psd", "psb", "hdri", "exr"})
    {
        const std::string path = (folder / (std::string("picture.") + format)).string();
        ASSERT_EQ(Save(path, *small, format, -1, 0), GFL_NO_ERROR) << format;
        const std::vector<uint8_t> before = ReadFile(path);
        EXPECT_EQ(Save(path, *big, format, -1, 0), GFL_ERROR_FILE_WRITE) << format;
        EXPECT_EQ(ReadFile(path), before) << format;
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    ::umount2(folder.c_str(), MNT_DETACH);
}

// Small pictures of every writer, with the free space stepped page by page
// from none to more than the file needs, so that the disk fills up at every
// point of the write, the last bytes and the closing ones included. A save
// either reports the failure and keeps the old file, or writes exactly the
// bytes it writes on a roomy disk.
TEST(ModuleFullDisk, EveryWriterAtEveryFreeSpace)
{
    const auto folder = TempFolder() / "tiny";
    if (const std::string why = MountSmallDisk(folder, "size=512k"); !why.empty())
        GTEST_SKIP() << why;
    const auto roomy = TempFolder() / "roomy";
    std::filesystem::create_directories(roomy);

    BitmapPtr small = NewPicture(GFL_RGB, 8, 8, 8);
    FillPattern(*small, true);
    const std::string filler = (folder / "filler").string();
    int failures = 0, successes = 0;
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{37, 23}, {96, 96}, {100, 100}})
    {
        BitmapPtr picture = NewPicture(GFL_RGB, width, height, 8);
        FillPattern(*picture, true);
        for (const char* format : {"psd", "psb", "hdri", "exr", "jpeg", "tiff", "png"})
        {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(width) + "x" + std::to_string(height));
            const std::string reference = (roomy / (std::string("picture.") + format)).string();
            ASSERT_EQ(Save(reference, *picture, format, -1, 0), GFL_NO_ERROR);
            const std::vector<uint8_t> expected = ReadFile(reference);
            const std::string path = (folder / (std::string("picture.") + format)).string();
            ASSERT_EQ(Save(path, *small, format, -1, 0), GFL_NO_ERROR);
            const std::vector<uint8_t> before = ReadFile(path);

            struct statvfs disk;
            ASSERT_EQ(::statvfs(folder.c_str(), &disk), 0);
            const uint64_t page = disk.f_bsize;
            const uint64_t pagesNeeded = (expected.size() + page - 1) / page;
            for (uint64_t freePages = 0; freePages <= pagesNeeded + 1; ++freePages)
            {
                SCOPED_TRACE("free pages " + std::to_string(freePages));
                // The filler takes all the space but freePages.
                std::filesystem::remove(filler);
                ASSERT_EQ(::statvfs(folder.c_str(), &disk), 0);
                ASSERT_GE(uint64_t(disk.f_bavail), freePages);
                {
                    std::ofstream out(filler, std::ios::binary);
                    const std::vector<char> zeros(size_t((disk.f_bavail - freePages) * page), 1);
                    out.write(zeros.data(), std::streamsize(zeros.size()));
                    ASSERT_TRUE(out.flush()) << "the filler did not fit";
                }
                ASSERT_EQ(::statvfs(folder.c_str(), &disk), 0);
                ASSERT_EQ(uint64_t(disk.f_bavail), freePages);

                const GflError e = Save(path, *picture, format, -1, 0);
                if (e == GFL_NO_ERROR)
                {
                    ++successes;
                    EXPECT_EQ(ReadFile(path), expected) << "a save that reports success wrote other bytes";
                    // Back to the old file for the next step.
                    std::filesystem::remove(filler);
                    ASSERT_EQ(Save(path, *small, format, -1, 0), GFL_NO_ERROR);
                    ASSERT_EQ(ReadFile(path), before);
                }
                else
                {
                    ++failures;
                    EXPECT_TRUE(e == GFL_ERROR_FILE_WRITE || e == GFL_ERROR_FILE_CREATE) << e;
                    EXPECT_EQ(ReadFile(path), before);
                }
            }
            std::filesystem::remove(filler);
            std::filesystem::remove(path);
            EXPECT_TRUE(std::filesystem::is_empty(folder));
        }
    }
    // Both sides of the boundary were reached.
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
    ::umount2(folder.c_str(), MNT_DETACH);
}
}  // namespace
