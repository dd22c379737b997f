// Saves into a full file system: a small tmpfs (SmallDisk.h; skipped where
// mounting is not permitted).
#include "ZImage/ZImage.h"

#include "SmallDisk.h"
#include "ZImageFileTestSupport.h"
#include "ZImageTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/statvfs.h>

using namespace zimagetest;
namespace fs = std::filesystem;

namespace
{
// GoogleTest builds a new fixture object for each test, so each test starts with its own empty
// disk. A skip raised in SetUp keeps the test body from running.
class SmallDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The limit is 262,144 bytes: ample for the small tile, far too little for the 600 x 600
        // pictures below.
        disk = std::make_unique<smalldisk::SmallDisk>(folder, "size=256k");
        if (!disk->mounted())
            GTEST_SKIP() << disk->why;
    }
    void TearDown() override { disk.reset(); }

    const fs::path folder = TempFolder() / "disk";
    std::unique_ptr<smalldisk::SmallDisk> disk;
};
}  // namespace

TEST_F(SmallDisk, SavesThatDoNotFitNameTheFolderAndKeepTheFiles)
{
    const fs::path good = folder / "tile.tif";
    ZImage tile(8, 8, GFL_RGB, 8, false);
    FillPattern(tile);
    tile.Write(good.string(), "tif", 1);
    // Taken while the disk still has room; the failing saves below aim at this same path, and the
    // comparison at the end needs the bytes from before them.
    const std::vector<uint8_t> before = ReadFile(good.string());

    ZImage big(600, 600, GFL_RGB, 8, false);  // 1,080,000 bytes of pixels
    FillPattern(big);
    const std::string full = "Not enough free space on \"" + folder.string() + "\" to finish operation";
    // One target replaces an existing file, the other would create one; both must fail with the
    // same message.
    for (const fs::path& target : {good, folder / "new.tif"})
    {
        const ZException written = Caught([&] { big.Write(target.string(), "TIF", 1); });
        EXPECT_EQ(std::string(written.what()), full);
        // rfind with position 0 is a prefix test, so the line number after it may change freely.
        EXPECT_EQ(std::string(written.where()).rfind("File: \"ZImage/ZImage_File.cpp\" Line: ", 0), 0u);

        const ZException cached = Caught([&] { big.ID_WriteToCache(target.string()); });
        EXPECT_EQ(std::string(cached.what()), full);
        EXPECT_STREQ(cached.where(), "ID_WriteToCache");
    }

    // 600 * 600 * 4 = 1,440,000 bytes, the size the message must quote.
    ZImage rgba(600, 600, GFL_RGBA, 8, true);
    const ZException temp = Caught([&] { rgba.WriteTemp(folder.string()); });
    const std::string message = temp.what();
    EXPECT_EQ(message.rfind("Cannot create temporary file on \"" + folder.string() + "/BRV2_", 0), 0u) << message;
    EXPECT_NE(message.find("Size(1440000) Why " + std::string(std::strerror(ENOSPC))), std::string::npos)
        << message;

    // Nothing half-written stays, and the good file is whole.
    EXPECT_EQ(ReadFile(good.string()), before);
    // The listing must hold one name exactly, so a leftover under a name nobody foresaw also fails
    // the test.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"tile.tif"});
}

// The user's full disk with blocks left for the super-user (played by a
// query that adds a large reserve to the real figures): the save still names
// the free space.
TEST_F(SmallDisk, AFullDiskIsFullWhateverTheSuperUserKeeps)
{
    SetFreeSpaceQuery([](const char* path, struct statvfs* out) {
        const int r = ::statvfs(path, out);
        // f_bfree counts all free blocks, f_bavail those an ordinary user may take. With 1,048,576
        // blocks added to the first, only a check of f_bavail still sees a full disk.
        out->f_bfree = out->f_bavail + (1u << 20);
        return r;
    });
    ZImage big(600, 600, GFL_RGB, 8, false);
    FillPattern(big);
    const ZException written = Caught([&] { big.Write((folder / "big.tif").string(), "TIF", 1); });
    // Taken out before the expectation, so the replaced query does not stay behind for later code.
    SetFreeSpaceQuery(nullptr);
    EXPECT_EQ(std::string(written.what()),
              "Not enough free space on \"" + folder.string() + "\" to finish operation");
}
