// Module saves onto a full file system (a small tmpfs mounted in a mount
// namespace of this test process only; skipped where mounting is not
// permitted): the save reports a failed write and the file already there stays.
#include "KitTestSupport.h"

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

using namespace kittest;

namespace
{
TEST(ModuleFullDisk, FailedWritesKeepTheOldFile)
{
    const auto folder = TempFolder() / "disk";
    std::filesystem::create_directories(folder);
    if (::unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "mounts stay shared: " << std::strerror(errno);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "mount not permitted: " << std::strerror(errno);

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
}  // namespace
