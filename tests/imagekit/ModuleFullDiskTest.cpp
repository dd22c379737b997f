// Module saves onto a full file system (a small tmpfs, SmallDisk.h; skipped
// where mounting is not permitted): the save reports a failed write and the
// file already there stays.
#include "KitTestSupport.h"
#include "SmallDisk.h"

using namespace kittest;

namespace
{
TEST(ModuleFullDisk, FailedWritesKeepTheOldFile)
{
    const auto folder = TempFolder() / "disk";
    const smalldisk::SmallDisk disk(folder, "size=256k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why;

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
}

// Small pictures of every writer, with the free space stepped page by page
// from none to more than the file needs, so that the disk fills up at every
// point of the write, the last bytes and the closing ones included. A save
// either reports the failure and keeps the old file, or writes exactly the
// bytes it writes on a roomy disk.
TEST(ModuleFullDisk, EveryWriterAtEveryFreeSpace)
{
    const auto folder = TempFolder() / "tiny";
    const smalldisk::SmallDisk disk(folder, "size=512k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why;
    const auto roomy = TempFolder() / "roomy";
    std::filesystem::create_directories(roomy);

    BitmapPtr small = NewPicture(GFL_RGB, 8, 8, 8);
    FillPattern(*small, true);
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

            const uint64_t page = disk.blockSize();
            const uint64_t pagesNeeded = (expected.size() + page - 1) / page;
            for (uint64_t freePages = 0; freePages <= pagesNeeded + 1; ++freePages)
            {
                SCOPED_TRACE("free pages " + std::to_string(freePages));
                // The filler takes all the space but freePages.
                ASSERT_TRUE(disk.leaveFree(freePages));

                const GflError e = Save(path, *picture, format, -1, 0);
                if (e == GFL_NO_ERROR)
                {
                    ++successes;
                    EXPECT_EQ(ReadFile(path), expected) << "a save that reports success wrote other bytes";
                    // Back to the old file for the next step.
                    std::filesystem::remove(disk.filler());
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
            std::filesystem::remove(disk.filler());
            std::filesystem::remove(path);
            EXPECT_TRUE(std::filesystem::is_empty(folder));
        }
    }
    // Both sides of the boundary were reached.
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
}
}  // namespace
