// A picture's path switched to a FIFO while the picture loads. The kit opens
// the path once and checks that it is a regular file; every library then
// reads that open file. A library that opened the path again could find the
// FIFO there and wait for a writer for ever: such a load never ends, and the
// test's time limit (tests/imagekit/CMakeLists.txt) fails it.
#include "DngWriter.h"
#include "KitTestSupport.h"

#include <exiv2/exiv2.hpp>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace kittest;

namespace
{
uint64_t Checksum(const GflBitmap& b)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < b.Height; ++y)
        for (size_t i = 0; i < size_t(b.Width) * b.BytesPerPixel; ++i)
            h = (h ^ b.Data[size_t(y) * b.BytesPerLine + i]) * 1099511628211ull;
    return h;
}

// Points the link at target in one step: a new link renamed over it.
void Point(const std::string& link, const std::string& target)
{
    const std::string fresh = link + ".new";
    ASSERT_EQ(::symlink(target.c_str(), fresh.c_str()), 0) << fresh;
    ASSERT_EQ(std::rename(fresh.c_str(), link.c_str()), 0) << link;
}

struct Outcome
{
    GflError code = GFL_NO_ERROR;
    int width = 0, height = 0;
    uint64_t checksum = 0;
    bool exif = false;
};

// A whole load or a thumbnail, with the metadata asked for.
Outcome LoadOnce(const std::string& path, bool thumbnail)
{
    const GflLoadParams p = LoadParams(GFL_LOAD_METADATA);
    GflBitmap* b = nullptr;
    Outcome o;
    o.code = thumbnail ? LoadThumbnail(path.c_str(), 40, 40, &b, &p, nullptr)
                       : LoadBitmap(path.c_str(), &b, &p, nullptr);
    BitmapPtr owner(b);
    if (b)
    {
        o.width = b->Width;
        o.height = b->Height;
        o.checksum = Checksum(*b);
        o.exif = HasExif(b);
    }
    return o;
}
}  // namespace

// Loads of an EXR, a DNG and a JPEG with EXIF run while links to them flip
// between the picture and a FIFO. Each load ends with the picture (the same
// pixels and metadata as a load of the picture itself) or with the FIFO
// refused; each subject loads until it has seen both many times.
TEST(LinkSwitch, LoadsReadTheFileTheKitOpened)
{
    const auto folder = TempFolder();
    const std::string fifo = (folder / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    BitmapPtr pattern = NewPicture(GFL_RGB, 64, 48, 8);
    FillPattern(*pattern, false);
    const std::string exr = (folder / "picture.exr").string(), jpg = (folder / "picture.jpg").string(),
                      dng = (folder / "picture.dng").string();
    ASSERT_EQ(Save(exr, *pattern, "exr"), GFL_NO_ERROR);
    ASSERT_EQ(Save(jpg, *pattern, "jpeg", 90), GFL_NO_ERROR);
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(jpg);
        image->readMetadata();
        Exiv2::ExifData data;
        data["Exif.Image.Make"] = "Maker";
        image->setExifData(data);
        image->writeMetadata();
    }
    dngwriter::DngOptions options;
    options.rawWidth = 64;
    options.rawHeight = 48;
    options.previewWidth = 32;
    options.previewHeight = 24;
    ASSERT_TRUE(dngwriter::WriteDng(dng, options));

    // Pictures each subject loads: a second open by name would come a few
    // microseconds after the kit's for an EXR, a development later for a DNG.
    struct Subject
    {
        std::string picture, link;
        int pictures;
        Outcome whole, thumbnail;  // of the picture itself
    };
    std::vector<Subject> subjects;
    for (const auto& [picture, pictures] : {std::pair{exr, 300}, {dng, 30}, {jpg, 100}})
    {
        Subject s{picture, (folder / ("link" + picture.substr(picture.rfind('.')))).string(), pictures, {}, {}};
        s.whole = LoadOnce(picture, false);
        s.thumbnail = LoadOnce(picture, true);
        ASSERT_EQ(s.whole.code, GFL_NO_ERROR) << picture;
        ASSERT_EQ(s.thumbnail.code, GFL_NO_ERROR) << picture;
        Point(s.link, picture);
        subjects.push_back(s);
    }
    EXPECT_FALSE(subjects[0].whole.exif);  // exiv2 reads no EXR
    EXPECT_TRUE(subjects[1].whole.exif);
    EXPECT_TRUE(subjects[2].whole.exif);

    // Each link flips on its own thread, as fast as it can: half of the time
    // on the FIFO, a few microseconds in each state.
    std::atomic<bool> stop{false};
    std::vector<std::thread> switchers;
    for (const Subject& s : subjects)
        switchers.emplace_back([&stop, &s, &fifo] {
            while (!stop)
            {
                Point(s.link, fifo);
                Point(s.link, s.picture);
            }
        });
    constexpr int kRefusals = 5;
    std::vector<std::thread> loaders;
    for (const Subject& s : subjects)
        loaders.emplace_back([&s] {
            int pictures = 0, refusals = 0;
            for (int n = 0; pictures < s.pictures || refusals < kRefusals; ++n)
            {
                const bool thumbnail = n % 2 == 1;
                const Outcome o = LoadOnce(s.link, thumbnail);
                if (o.code == GFL_ERROR_FILE_OPEN)
                {
                    ++refusals;
                    continue;
                }
                const Outcome& want = thumbnail ? s.thumbnail : s.whole;
                ASSERT_EQ(o.code, GFL_NO_ERROR) << s.picture;
                ASSERT_EQ(o.width, want.width) << s.picture;
                ASSERT_EQ(o.height, want.height) << s.picture;
                ASSERT_EQ(o.checksum, want.checksum) << s.picture;
                ASSERT_EQ(o.exif, want.exif) << s.picture;
                ++pictures;
            }
        });
    for (std::thread& t : loaders)
        t.join();
    stop = true;
    for (std::thread& t : switchers)
        t.join();
}
