// Raw temporary pixel files: names, contents, refusals and reading back.
// The first test must run first: it sees the process's first counter value.
#include "ZImage/ZImage.h"

#include "ZImageFileTestSupport.h"
#include "ZImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace zimagetest;
namespace fs = std::filesystem;

TEST(ZImageTempFile, FirstDumpOfAFloatPictureAndItsReadingBack)
{
    const fs::path folder = TempFolder();
    ZImage picture(640, 480, GFL_RGBA, 32, false);
    FillPattern(picture);

    const std::string name = picture.WriteTemp(folder.string());
    // The digits are counter (4), width (6), height (6) and bits per sample (3): 0000, 000640,
    // 000480, 032. The counter is 0000 only if nothing in the process has dumped a picture before.
    EXPECT_EQ(name, folder.string() + "/BRV2_0000000640000480032.tmp");
    EXPECT_EQ(fs::file_size(name), 4915200u);
    // Headerless rows, top row first.
    const std::vector<uint8_t> bytes = ReadFile(name);
    // The last row starts at 479 * 640 * 16, which holds only if the file has neither a header nor
    // row padding.
    EXPECT_EQ(std::memcmp(bytes.data() + 479 * 640 * 16, picture.getData(0, 479), 640 * 16), 0);
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // Only the owner may read or write the dump; the mask removes the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The file carries pixels only, so size and depth must come from its name. The different
    // starting image shows that they do.
    ZImage back(3, 3, GFL_GREY, 8, true);
    back.ReadTemp(name);
    EXPECT_TRUE(SamePixels(back, picture));
    EXPECT_EQ(back.bytesPerLine(), 640 * 16);

    // The next dump takes the next counter value.
    ZImage small(2, 1, GFL_RGBA, 8, true);
    // The counter is now 0001, followed by 000002, 000001 and 008 for this 2 x 1 picture of 8
    // bits.
    EXPECT_EQ(small.WriteTemp(folder.string()), folder.string() + "/BRV2_0001000002000001008.tmp");
}

// Names already taken, by files or by links, are passed over; nothing they
// point to is touched.
TEST(ZImageTempFile, TakenNamesAreSkippedAndLinksNeverFollowed)
{
    const fs::path folder = TempFolder() / "50%2 off";  // markers of a message are plain text here
    fs::create_directory(folder);
    const fs::path victim = folder / "victim";
    WriteFile(victim.string(), {9, 9, 9});
    std::set<std::string> taken;
    char counter[8];
    // The counter has already moved on in a full run, so a range of values is occupied instead of
    // one guessed value. The size and depth digits must match the picture dumped below, or no name
    // would collide.
    for (int i = 0; i < 40; ++i)
    {
        std::snprintf(counter, sizeof(counter), "%04d", i);
        const fs::path name = folder / ("BRV2_" + std::string(counter) + "000003000002016.tmp");
        // Odd numbers link to an existing file, which a followed link would overwrite. Even ones
        // link to nothing, where a followed link would create the target; the last check looks for
        // that file.
        if (i % 2)
            fs::create_symlink(victim, name);
        else
            fs::create_symlink(folder / "nowhere", name);  // dangling
        taken.insert(name.string());
    }
    ZImage picture(3, 2, GFL_RGBA, 16, false);
    FillPattern(picture);
    const std::string name = picture.WriteTemp(folder.string());
    EXPECT_EQ(taken.count(name), 0u) << name;
    EXPECT_FALSE(fs::is_symlink(name));
    // Four 16-bit samples make 8 bytes per pixel, so 48 bytes in all.
    EXPECT_EQ(fs::file_size(name), 3u * 2 * 8);
    EXPECT_EQ(ReadFile(victim.string()), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST(ZImageTempFile, ThreadsGetDistinctNames)
{
    const fs::path folder = TempFolder();
    ZImage picture(5, 4, GFL_RGBA, 8, false);
    FillPattern(picture);
    constexpr int kThreads = 8, kEach = 25;
    // Sized before the threads start, and each thread writes only its own slots, t * 25 to t * 25
    // + 24. The vector never grows meanwhile, so it needs no lock.
    std::vector<std::string> names(kThreads * kEach);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                names[size_t(t * kEach + i)] = picture.WriteTemp(folder.string());
        });
    // All threads must finish before the names are read.
    for (std::thread& t : threads)
        t.join();
    // A set drops duplicates, so equal sizes mean 200 different names.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const std::string& name : names)
    {
        // Reading each file back shows that concurrent dumps did not mix their contents.
        ZImage back;
        back.ReadTemp(name);
        ASSERT_TRUE(SamePixels(back, picture)) << name;
    }
}

TEST(ZImageTempFile, OnlyRgbaPicturesAreDumped)
{
    const fs::path folder = TempFolder();
    ZImage empty;
    ZImage grey(640, 480, GFL_GREY, 32, true);
    ZImage rgb(64, 48, GFL_RGB, 8, true);
    ZImage bgra(4, 4, GFL_BGRA, 8, true);
    ZImage twelve(ForeignRecord(4, 4, GFL_RGBA, 12));
    // The BGRA picture has the right number of channels and the last record the right type, so
    // neither channel count nor type alone may decide.
    for (const ZImage* image : {&empty, &grey, &rgb, &bgra, &twelve})
    {
        const ZException e = Caught([&] { image->WriteTemp(folder.string()); });
        EXPECT_STREQ(e.what(), "Invalid Bitmap");
    }
    // The refusal must come before a file is created.
    EXPECT_TRUE(fs::is_empty(folder));

    // A folder that is not there.
    ZImage rgba(2, 2, GFL_RGBA, 8, true);
    // The percent markers must reach the message unchanged, not be replaced as if they were its
    // arguments.
    const std::string missing = (folder / "none%1%2").string();
    const ZException e = Caught([&] { rgba.WriteTemp(missing); });
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("Cannot create temporary file on \"" + missing + "/BRV2_", 0), 0u) << message;
    // 2 * 2 pixels of 4 bytes give the 16 quoted here.
    EXPECT_NE(message.find(".tmp\" Size(16) Why "), std::string::npos) << message;
    EXPECT_EQ(std::string(e.where()).rfind("File: \"ZImage/ZImage_File.cpp\" Line: ", 0), 0u);
}

TEST(ZImageTempFile, ReadTempRefusesWhatItCannotTrust)
{
    const fs::path folder = TempFolder();
    ZImage rgba(4, 3, GFL_RGBA, 8, false);
    FillPattern(rgba);
    const std::string good = rgba.WriteTemp(folder.string());
    const std::string goodName = fs::path(good).filename().string();

    // Writes a file of the given length and returns its full path, so a table entry can create its
    // own file while the table is being built.
    const auto place = [&](const std::string& name, size_t size) {
        const std::string path = (folder / name).string();
        WriteFile(path, std::vector<uint8_t>(size, 7));
        return path;
    };
    struct Case
    {
        std::string path;
        std::string messageStart;  // empty: the name is not a dump's, nothing changes
    };
    // Where possible the file length fits the name, so that one defect is tested at a time: width
    // 0 goes with 0 bytes, and 12 bits with 4 * 3 * 4 * 12 / 8 = 72 bytes. A correct 4 x 3 dump of
    // 8 bits has 48 bytes, hence 47 and 49.
    const Case cases[] = {
        {goodName, "Temporary file name \"" + goodName + "\" has no folder"},
        {place("BRV2_0000000000000003008.tmp", 0), "Temporary file \""},
        {place("BRV2_0000000004000003012.tmp", 72), "Temporary file \""},
        {place("BRV2_0000999999999999032.tmp", 0), "Temporary file \""},
        {place("BRV2_0000000004000003008.tmp", 47), "Temporary file \""},  // one byte short
        {place("BRV2_0001000004000003008.tmp", 49), "Temporary file \""},  // one byte over
        {(folder / "BRV2_0002000004000003008.tmp").string(), "Error : "},  // missing
        {(folder / "BRV2_0003000004000003008.tmp").string(), "Error : "},  // a folder
        {place("other.tmp", 48), ""},
        {place("BRV2_00000000040000.tmp", 48), ""},
        {place("BRV2_00x0000004000003008.tmp", 48), ""},
    };
    // The table only holds this path; the folder has to exist before the loop tries to read it.
    fs::create_directory(folder / "BRV2_0003000004000003008.tmp");
    for (const Case& c : cases)
    {
        ZImage image(2, 2, GFL_GREY, 8, true);
        if (c.messageStart.empty())
        {
            // Called without Caught: a name of another form is passed over silently, and an
            // exception here would fail the test.
            image.ReadTemp(c.path);
        }
        else
        {
            const ZException e = Caught([&] { image.ReadTemp(c.path); });
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << c.path << ": " << e.what();
        }
        // Checked after both outcomes: refused or ignored, the image must keep its earlier size
        // and type.
        ASSERT_TRUE(image.IsValid()) << c.path;
        EXPECT_EQ(image.width(), 2) << c.path;
        EXPECT_EQ(image.type(), GFL_GREY) << c.path;
    }
    ZImage back;
    back.ReadTemp(good);
    EXPECT_TRUE(SamePixels(back, rgba));
}
