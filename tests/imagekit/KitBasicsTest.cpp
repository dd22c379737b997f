// The kit's tables and defaults, its allocation hooks, and the codes of
// loads that cannot start.
#include "KitTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kittest;

namespace
{
TEST(KitBasics, ErrorCodeNames)
{
    const std::pair<int, const char*> names[] = {
        {0, "GFL_NO_ERROR"},
        {1, "GFL_ERROR_FILE_OPEN"},
        {2, "GFL_ERROR_FILE_READ"},
        {3, "GFL_ERROR_FILE_CREATE"},
        {4, "GFL_ERROR_FILE_WRITE"},
        {5, "GFL_ERROR_NO_MEMORY"},
        {6, "GFL_ERROR_UNKNOWN_FORMAT"},
        {7, "GFL_ERROR_BAD_BITMAP"},
        {10, "GFL_ERROR_BAD_FORMAT_INDEX"},
        {50, "GFL_ERROR_BAD_PARAMETERS"},
        {8, "GFL_UNKNOWN_ERROR"},
        {9, "GFL_UNKNOWN_ERROR"},
        {-1, "GFL_UNKNOWN_ERROR"},
        {65535, "GFL_UNKNOWN_ERROR"},
    };
    for (const auto& [code, name] : names)
        EXPECT_STREQ(ErrorCodeName(code), name) << code;
}

TEST(KitBasics, FormatTable)
{
    EXPECT_EQ(FormatIndexByName("jpeg"), 0);
    EXPECT_EQ(FormatIndexByName("png"), 1);
    EXPECT_EQ(FormatIndexByName("tiff"), 2);
    EXPECT_EQ(FormatIndexByName("TIFF"), 2);
    // A name is found at its first row.
    EXPECT_EQ(FormatIndexByName("hdri"), 3);
    EXPECT_EQ(FormatIndexByName("HDRI"), 3);
    // Rows kept for modules not yet in, and names the kit does not know.
    EXPECT_EQ(FormatIndexByName("exr"), 4);
    EXPECT_EQ(FormatIndexByName("psd"), 5);
    EXPECT_EQ(FormatIndexByName("psb"), 6);
    EXPECT_EQ(FormatIndexByName("raw"), 7);
    for (const char* name : {"jpg", "tif", "hdr", "", "bmp"})
        EXPECT_EQ(FormatIndexByName(name), -1) << name;
    EXPECT_EQ(FormatIndexByName(nullptr), -1);
}

TEST(KitBasics, Defaults)
{
    GflLoadParams load;
    std::memset(&load, 0xAB, sizeof(load));
    DefaultLoadParams(&load);
    EXPECT_EQ(load.Flags, 0u);
    EXPECT_EQ(load.FormatIndex, -1);
    EXPECT_EQ(load.LinePadding, 4);
    EXPECT_EQ(load.DefaultAlpha, 255);
    EXPECT_FLOAT_EQ(load.RawGamma, 0.6f);

    GflSaveParams save;
    std::memset(&save, 0xAB, sizeof(save));
    DefaultSaveParams(&save);
    EXPECT_EQ(save.FormatIndex, -1);
    EXPECT_EQ(save.Quality, 70);
    EXPECT_EQ(save.Compression, 6);
}

TEST(KitBasics, LoadsThatCannotStart)
{
    const auto folder = TempFolder();
    WriteFile((folder / "text.jpg").string(), {'h', 'e', 'l', 'l', 'o'});
    WriteFile((folder / "empty.png").string(), {});
    struct Case
    {
        std::string path;
        GflError code;
    };
    const Case cases[] = {
        {(folder / "missing.jpg").string(), GFL_ERROR_FILE_OPEN},
        {folder.string(), GFL_ERROR_FILE_OPEN},  // a folder
        {(folder / "text.jpg").string(), GFL_ERROR_UNKNOWN_FORMAT},
        {(folder / "empty.png").string(), GFL_ERROR_UNKNOWN_FORMAT},
        {"", GFL_ERROR_BAD_PARAMETERS},
    };
    GflBitmap stale = {};
    for (const Case& c : cases)
    {
        GflBitmap* b = &stale;  // must come back null
        GflFileInformation info;
        EXPECT_EQ(LoadBitmap(c.path.c_str(), &b, nullptr, &info), c.code) << c.path;
        EXPECT_EQ(b, nullptr);
        b = &stale;
        EXPECT_EQ(LoadThumbnail(c.path.c_str(), 96, 96, &b, nullptr, nullptr), c.code) << c.path;
        EXPECT_EQ(b, nullptr);
    }
    EXPECT_EQ(LoadBitmap(DataFile("cmyk.jpg").c_str(), nullptr, nullptr, nullptr), GFL_ERROR_BAD_PARAMETERS);

    // A format index that names no row.
    GflLoadParams p = LoadParams();
    GflBitmap* b = nullptr;
    for (int index : {9, 100})
    {
        p.FormatIndex = index;
        EXPECT_EQ(LoadBitmap(DataFile("cmyk.jpg").c_str(), &b, &p, nullptr), GFL_ERROR_BAD_FORMAT_INDEX);
    }
    // The HDR row, named, refuses a file that is no HDR.
    p.FormatIndex = FormatIndexByName("hdri");
    EXPECT_EQ(LoadBitmap(DataFile("cmyk.jpg").c_str(), &b, &p, nullptr), GFL_ERROR_UNKNOWN_FORMAT);
    // The raw row, named, refuses a file LibRaw does not know.
    p.FormatIndex = FormatIndexByName("raw");
    EXPECT_EQ(p.FormatIndex, 7);
    EXPECT_EQ(LoadBitmap(DataFile("cmyk.jpg").c_str(), &b, &p, nullptr), GFL_ERROR_UNKNOWN_FORMAT);
    // A named format reads the file as that format.
    p.FormatIndex = FormatIndexByName("png");
    EXPECT_NE(LoadBitmap(DataFile("cmyk.jpg").c_str(), &b, &p, nullptr), GFL_NO_ERROR);
    EXPECT_EQ(b, nullptr);
}

// A FIFO named as a picture (itself or through a link) is refused at once:
// opening it as a plain file would wait for a writer forever.
TEST(KitBasics, FifoIsRefusedWithoutWaiting)
{
    const auto folder = TempFolder();
    const std::string fifo = (folder / "pipe.jpg").string();
    const std::string link = (folder / "link.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    for (const std::string& path : {fifo, link})
    {
        auto attempt = std::async(std::launch::async, [&] {
            GflBitmap* b = nullptr;
            const GflError whole = LoadBitmap(path.c_str(), &b, nullptr, nullptr);
            const GflError thumb = LoadThumbnail(path.c_str(), 96, 96, &b, nullptr, nullptr);
            return std::make_pair(whole, thumb);
        });
        if (attempt.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
        {
            // Give each blocked open a writer until the calls end.
            while (attempt.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
            FAIL() << "a FIFO blocked the load: " << path;
        }
        const auto codes = attempt.get();
        EXPECT_EQ(codes.first, GFL_ERROR_FILE_OPEN) << path;
        EXPECT_EQ(codes.second, GFL_ERROR_FILE_OPEN) << path;
    }
}

// Counting hooks: every block the kit puts in a record comes from them and
// goes back through them.
std::atomic<int> g_live{0};
std::atomic<int> g_calls{0};
const char* g_context = reinterpret_cast<const char*>(0x1234);
std::atomic<bool> g_contextSeen{true};

void* CountingMalloc(size_t size, const char* context)
{
    if (context != g_context)
        g_contextSeen = false;
    ++g_live;
    ++g_calls;
    return std::malloc(size);
}

void* CountingRealloc(void* ptr, size_t size)
{
    if (!ptr)
        ++g_live;
    ++g_calls;
    return std::realloc(ptr, size);
}

void CountingFree(void* ptr, const char* context)
{
    if (context != g_context)
        g_contextSeen = false;
    if (ptr)
        --g_live;
    std::free(ptr);
}

TEST(KitBasics, RecordsComeFromTheHooks)
{
    // Only some hooks: refused, the defaults stay.
    EXPECT_EQ(InitLibrary(CountingMalloc, nullptr, CountingFree, nullptr), GFL_ERROR_BAD_PARAMETERS);
    ASSERT_EQ(InitLibrary(CountingMalloc, CountingRealloc, CountingFree, const_cast<char*>(g_context)),
              GFL_NO_ERROR);

    GflBitmap* loaded = nullptr;
    GflFileInformation info;
    ASSERT_EQ(LoadBitmap(DataFile("palette4.png").c_str(), &loaded, nullptr, &info), GFL_NO_ERROR);
    EXPECT_GE(g_live.load(), 2);  // the record and its rows
    GflBitmap* resized = nullptr;
    ASSERT_EQ(ResizeBitmap(loaded, &resized, 3, 2, 1, 0), GFL_NO_ERROR);
    ASSERT_EQ(ChangeColorDepth(resized, nullptr, GFL_MODE_TO_256GREY, 0), GFL_NO_ERROR);
    FreeBitmap(loaded);
    FreeBitmap(resized);
    FreeFileInformation(&info);
    EXPECT_EQ(g_live.load(), 0);

    // A record filled by the caller with the hooks is released by the kit.
    auto* own = static_cast<GflBitmap*>(KitCalloc(1, sizeof(GflBitmap)));
    own->Data = static_cast<uint8_t*>(KitMalloc(16));
    own->Name = static_cast<char*>(KitMalloc(4));
    FreeBitmap(own);
    EXPECT_EQ(g_live.load(), 0);

    // A failed load takes nothing away for good.
    GflBitmap* none = nullptr;
    EXPECT_NE(LoadBitmap(DataFile("make-fixtures.sh").c_str(), &none, nullptr, nullptr), GFL_NO_ERROR);
    EXPECT_EQ(g_live.load(), 0);
    EXPECT_GT(g_calls.load(), 0);
    EXPECT_TRUE(g_contextSeen.load());

    ASSERT_EQ(InitLibrary(nullptr, nullptr, nullptr, nullptr), GFL_NO_ERROR);
    const int before = g_calls;
    ASSERT_EQ(LoadBitmap(DataFile("palette4.png").c_str(), &loaded, nullptr, nullptr), GFL_NO_ERROR);
    FreeBitmap(loaded);
    EXPECT_EQ(g_calls.load(), before);
}
}  // namespace
