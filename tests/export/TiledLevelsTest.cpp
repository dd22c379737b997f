// The level cutter on several threads: the same tiles on any number of
// threads, each the region of its level; done in the pictures' order on the
// calling thread, only once their tiles are all written; tiles written side by
// side; a cancel seen at the next tile; the earliest failure thrown. Runs under
// ThreadSanitizer too (label threads).
#include "core/ZException.h"
#include "export/TiledLevels.h"
#include "ZImage/ZImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

struct Spec
{
    int width, height, levelCount, tileSize;
};

// Every pixel differs from its neighbours and from the other pictures'.
std::unique_ptr<ZImage> Picture(const Spec& s, int n)
{
    auto image = std::make_unique<ZImage>(s.width, s.height, GFL_RGB, 8, false);
    for (int y = 0; y < s.height; ++y)
    {
        uint8_t* p = image->getData(0, y);
        for (int x = 0; x < s.width; ++x, p += 3)
        {
            p[0] = uint8_t(x * 7 + n * 50);
            p[1] = uint8_t(y * 13);
            p[2] = uint8_t((x ^ y) * 3 + n);
        }
    }
    return image;
}

using Key = std::tuple<int, int, int, int>;  // picture, level, row, column

struct Tile
{
    int width, height;
    std::vector<uint8_t> pixels;
};

Tile Region(const ZImage& image, int x, int y, int w, int h)
{
    Tile tile{w, h, {}};
    for (int r = 0; r < h; ++r)
        tile.pixels.insert(tile.pixels.end(), image.getData(x, y + r), image.getData(x, y + r) + 3 * w);
    return tile;
}

bool operator==(const Tile& a, const Tile& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The tiles one thread would cut, read pixel by pixel out of each level.
std::map<Key, Tile> Expected(const std::vector<Spec>& specs)
{
    std::map<Key, Tile> tiles;
    for (size_t n = 0; n < specs.size(); ++n)
    {
        const Spec& s = specs[n];
        std::unique_ptr<ZImage> level = Picture(s, int(n));
        for (int l = s.levelCount - 1; l >= 0; --l)
        {
            const int w = level->width(), h = level->height(), t = s.tileSize;
            for (int x = 0; x < w; x += t)
                for (int y = 0; y < h; y += t)
                    tiles[Key(int(n), l, y / t, x / t)] = Region(*level, x, y, std::min(t, w - x), std::min(t, h - y));
            if (l > 0)
                level->ResizeInPlace((w + 1) / 2, (h + 1) / 2, 1);
        }
    }
    return tiles;
}

// One cut of fresh pictures, what it wrote and reported.
struct Cut
{
    explicit Cut(std::vector<Spec> s) : specs(std::move(s)), expected(Expected(specs))
    {
        for (size_t n = 0; n < specs.size(); ++n)
            pictures.push_back(Picture(specs[n], int(n)));
    }

    // beforeWrite(key) runs first in every write, on the writing thread.
    bool run(int threads, const std::function<void(const Key&)>& beforeWrite = nullptr,
             const std::function<void(int)>& afterDone = nullptr)
    {
        std::vector<TiledPicture> cuts;
        for (size_t n = 0; n < specs.size(); ++n)
            cuts.push_back({pictures[n].get(), specs[n].levelCount, specs[n].tileSize});
        const std::thread::id caller = std::this_thread::get_id();
        return cutTiledLevels(
            cuts, threads, cancel,
            [&](const ZImage& tile, int p, int l, int r, int c) {
                const Key key(p, l, r, c);
                if (beforeWrite)
                    beforeWrite(key);
                Tile copy = Region(tile, 0, 0, tile.width(), tile.height());
                std::lock_guard<std::mutex> hold(lock);
                writes += 1;
                tiles[key] = std::move(copy);
                threadsSeen[std::this_thread::get_id()] += 1;
            },
            [&](int p) {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    done.push_back(p);
                    onCaller = onCaller && std::this_thread::get_id() == caller;
                    // Every tile of this picture and of those before it is written.
                    for (const auto& e : expected)
                        if (std::get<0>(e.first) <= p && !tiles.count(e.first))
                            early = true;
                }
                if (afterDone)
                    afterDone(p);
            });
    }

    std::vector<Spec> specs;
    const std::map<Key, Tile> expected;
    std::vector<std::unique_ptr<ZImage>> pictures;
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::map<Key, Tile> tiles;
    int writes = 0;
    std::map<std::thread::id, int> threadsSeen;
    std::vector<int> done;
    bool onCaller = true;
    bool early = false;
};

const std::vector<Spec> kSpecs = {
    {100, 60, 3, 16},  // edges of every size, levels halved upwards
    {33, 33, 1, 33},   // one tile: the level itself
    {50, 7, 2, 5},
    {20, 20, 0, 8},    // no levels: nothing to write, done all the same
    {1, 1, 2, 1},
    {40, 3, 4, 64},    // tiles larger than the picture
};

TEST(TiledLevels, SameTilesOnAnyNumberOfThreads)
{
    for (int threads : {1, 2, 3, 8, 0})
    {
        SCOPED_TRACE(threads);
        Cut cut(kSpecs);
        ASSERT_TRUE(cut.run(threads));
        EXPECT_EQ(cut.writes, int(cut.expected.size()));
        EXPECT_TRUE(cut.tiles == cut.expected);
        EXPECT_EQ(cut.done, std::vector<int>({0, 1, 2, 3, 4, 5}));
        EXPECT_TRUE(cut.onCaller);
        EXPECT_FALSE(cut.early);
        // Halved in place down to level 0.
        EXPECT_EQ(cut.pictures[0]->width(), 25);
        EXPECT_EQ(cut.pictures[0]->height(), 15);
    }
}

// The first tile's write waits until another thread writes a tile: a cut on
// one thread would never get there.
TEST(TiledLevels, TilesAreWrittenSideBySide)
{
    Cut cut({{64, 64, 2, 8}, {64, 64, 2, 8}});
    std::mutex m;
    std::condition_variable changed;
    bool firstWaiting = false, secondCame = false;
    const Key first(0, 1, 0, 0);
    ASSERT_TRUE(cut.run(4, [&](const Key& key) {
        std::unique_lock<std::mutex> hold(m);
        if (key == first)
        {
            firstWaiting = true;
            changed.notify_all();
            // A fail-safe only: a cut that stays on one thread fails here instead of hanging.
            EXPECT_TRUE(changed.wait_for(hold, std::chrono::seconds(120), [&] { return secondCame; }));
            return;
        }
        changed.wait(hold, [&] { return firstWaiting; });
        secondCame = true;
        changed.notify_all();
    }));
    EXPECT_GE(cut.threadsSeen.size(), 2u);
    EXPECT_TRUE(cut.tiles == cut.expected);
}

TEST(TiledLevels, CancelIsSeenAtTheNextTile)
{
    // Set when the first picture is reported: on one thread nothing of the second is cut.
    {
        Cut cut({{40, 40, 2, 8}, {40, 40, 2, 8}});
        EXPECT_FALSE(cut.run(1, nullptr, [&](int) { cut.cancel = true; }));
        EXPECT_EQ(cut.done, std::vector<int>({0}));
        EXPECT_EQ(cut.writes, 25 + 9);
        for (const auto& tile : cut.tiles)
            EXPECT_EQ(std::get<0>(tile.first), 0);
    }
    // Set before the cut: nothing at all.
    {
        Cut cut(kSpecs);
        cut.cancel = true;
        EXPECT_FALSE(cut.run(4));
        EXPECT_EQ(cut.writes, 0);
        EXPECT_TRUE(cut.done.empty());
    }
    // Set inside a write: past the tiles the other threads already hold, none starts.
    for (int threads : {1, 4})
    {
        SCOPED_TRACE(threads);
        Cut cut({{200, 200, 1, 4}, {200, 200, 1, 4}});
        int startedAfter = 0;
        std::mutex m;
        EXPECT_FALSE(cut.run(threads, [&](const Key& key) {
            std::lock_guard<std::mutex> hold(m);
            if (cut.cancel.load())
                ++startedAfter;
            else if (key == Key(0, 0, 3, 10))
                cut.cancel = true;
        }));
        EXPECT_LE(startedAfter, threads - 1);
        EXPECT_TRUE(cut.done.empty());
        EXPECT_LT(cut.writes, 2500);
    }
}

// Every tile from a point on fails: the first of them in the one-thread order
// is thrown, and the pictures before it are reported. On several threads the
// first one fails last.
TEST(TiledLevels, TheEarliestFailureIsThrown)
{
    for (int threads : {1, 4})
    {
        SCOPED_TRACE(threads);
        Cut cut({{48, 48, 2, 8}, {48, 48, 2, 8}, {48, 48, 2, 8}});
        std::mutex m;
        std::condition_variable failed;
        int failures = 0;
        try
        {
            cut.run(threads, [&](const Key& key) {
                const int p = std::get<0>(key), l = std::get<1>(key), r = std::get<2>(key), c = std::get<3>(key);
                if (!(p == 2 || (p == 1 && (l == 0 || c >= 2 || (c == 1 && r >= 4)))))
                    return;
                std::unique_lock<std::mutex> hold(m);
                if (threads > 1 && key == Key(1, 1, 4, 1))
                {
                    // A fail-safe only: another thread fails a later tile meanwhile.
                    EXPECT_TRUE(failed.wait_for(hold, std::chrono::seconds(120), [&] { return failures > 0; }));
                }
                ++failures;
                failed.notify_all();
                throw ZException("tile " + std::to_string(p) + " " + std::to_string(l) + " " + std::to_string(r) +
                                     "_" + std::to_string(c),
                                 "");
            });
            ADD_FAILURE() << "no exception";
        }
        catch (const ZException& e)
        {
            EXPECT_STREQ(e.what(), "tile 1 1 4_1");
        }
        EXPECT_EQ(cut.done, std::vector<int>({0}));
        // Picture 1's level 0 is never made.
        EXPECT_EQ(cut.pictures[1]->width(), 48);
    }
}

TEST(TiledLevels, BadPicturesThrowBeforeAnything)
{
    ZImage empty;
    auto good = Picture({10, 10, 1, 4}, 0);
    const std::atomic<bool> cancel{false};
    int calls = 0;
    const auto write = [&](const ZImage&, int, int, int, int) { ++calls; };
    const auto done = [&](int) { ++calls; };
    const struct
    {
        std::vector<TiledPicture> cuts;
        const char* message;
    } cases[] = {
        {{{good.get(), 1, 4}, {&empty, 2, 4}}, kInvalidBitmap},
        {{{good.get(), 1, 4}, {good.get(), 1, 0}}, kInvalidParameter},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        try
        {
            cutTiledLevels(c.cuts, 4, cancel, write, done);
            ADD_FAILURE() << "no exception";
        }
        catch (const ZException& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(calls, 0);
    }
}

} // namespace
