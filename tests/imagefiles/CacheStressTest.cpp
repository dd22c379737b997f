// Threads locking and unlocking many pictures at once under a small memory
// limit, while another thread makes and drops second descriptions of the same
// files: every locked picture has the asked size, depth and colour. The limit
// read while another thread sets it.
#include "CacheTestSupport.h"

#include <atomic>
#include <random>
#include <thread>

using namespace filestest;

namespace
{
// Runs the cache under load: eight workers lock and unlock versions of shared descriptions while a
// ninth thread makes and drops second descriptions of the same files. Each file has its own solid
// colour, so a wrong or overwritten picture shows up in the pixels. The threads only count
// failures in an atomic, and the main thread asserts after joining them. A second test reads the
// memory limit while another thread sets it.
constexpr int kFiles = 12;
constexpr int kCols = 128;
constexpr int kRows = 64;

// The components stay within 0 to 255 for files 0 to 11: file 11 gives 230, 35, 151. Reds lie 20
// apart, so the tolerance of 2 in check cannot mix up two files.
std::array<int, 3> ColourOf(int file)
{
    return {20 * file + 10, 255 - 20 * file, (37 * file) % 256};
}

using CacheStressTest = CacheFixture;

TEST_F(CacheStressTest, RandomLocksFromNineThreads)
{
    cache->SetMemoryLimit(1);
    std::vector<std::unique_ptr<ImageDef>> defs;
    std::vector<std::string> paths;
    for (int f = 0; f < kFiles; ++f)
    {
        const auto c = ColourOf(f);
        paths.push_back(dir + "/p" + std::to_string(f) + ".tif");
        WriteSolid(paths.back(), kCols, kRows, GFL_RGB, 16, "tiff", uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]));
        defs.push_back(ProbeFile(paths.back()));
        ASSERT_TRUE(defs.back());
    }
    // At 4 bytes a pixel for 8 bits and 8 for 16, the six versions of a file take 129024 bytes.
    // Twelve files need 1548288, more than the 1 MiB limit, so they cannot all stay loaded.
    const int sizes[3][2] = {{kCols, kRows}, {kCols / 2, kRows / 2}, {kCols / 4, kRows / 4}};

    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    auto check = [&](ZImage* p, int file, int cols, int rows, bool keep) {
        const auto c = ColourOf(file);
        if (!p || p->getNCols() != cols || p->getNRows() != rows || p->getNDepth() != (keep ? 16 : 8) ||
            !NearColour(*p, c[0], c[1], c[2], 2))
            ++failures;
    };
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        struct Held
        {
            int file, size;
            bool keep;
        };
        // The locks this worker still has to give back; one version may be listed more than once.
        std::vector<Held> held;
        for (int i = 0; i < 2000; ++i)
        {
            // Four held locks force an unlock; with one to three a coin toss decides.
            if (!held.empty() && (held.size() > 3 || rng() % 2))
            {
                const Held h = held[rng() % held.size()];
                defs[h.file]->Unlock(sizes[h.size][0], sizes[h.size][1], h.keep);
                // Equal entries are interchangeable, so the first match may go. The entry was
                // copied into h because erase shifts the elements.
                held.erase(std::find_if(held.begin(), held.end(), [&](const Held& x) {
                    return x.file == h.file && x.size == h.size && x.keep == h.keep;
                }));
                continue;
            }
            const Held h{int(rng() % kFiles), int(rng() % 3), bool(rng() % 2)};
            try
            {
                ZImage* p = defs[h.file]->Lock(sizes[h.size][0], sizes[h.size][1], h.keep);
                check(p, h.file, sizes[h.size][0], sizes[h.size][1], h.keep);
                // Recorded only after Lock has returned, so a lock that threw is not unlocked
                // later.
                held.push_back(h);
            }
            catch (const std::exception&)
            {
                ++failures;
            }
        }
        for (const Held& h : held)
            defs[h.file]->Unlock(sizes[h.size][0], sizes[h.size][1], h.keep);
    };
    auto churn = [&] {
        std::mt19937 rng(99);
        while (!done)
        {
            const int f = int(rng() % kFiles);
            auto second = ProbeFile(paths[f]);
            if (!second)
            {
                ++failures;
                continue;
            }
            const int s = int(rng() % 3);
            try
            {
                check(second->Lock(sizes[s][0], sizes[s][1], false), f, sizes[s][0], sizes[s][1], false);
                second->Unlock(sizes[s][0], sizes[s][1], false);
            }
            catch (const std::exception&)
            {
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t)
        threads.emplace_back(worker, t + 1);
    std::thread churner(churn);
    for (auto& t : threads)
        t.join();
    // Set after the workers have ended, so the churner keeps running until the last of them stops.
    done = true;
    churner.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(cache->MemoryUsed(), int64_t(1) << 20) << "unlocked versions over the limit";
    // The purge measures through the items' running counters.
    EXPECT_EQ(cache->MemoryCounted(), cache->MemoryUsed());
}

// The limit read on one thread while another sets it: every value read is one
// that was set, and under ThreadSanitizer the getter and the setter share the
// cache's lock.
TEST_F(CacheStressTest, LimitReadWhileSet)
{
    constexpr int kRounds = 20000;
    std::atomic<int> ready{0};
    // Holds each thread until both have arrived, so that the two loops overlap.
    auto start = [&] {
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
    };
    std::thread setter([&] {
        start();
        // The last round, 19999, is odd and sets 7, the value expected at the end.
        for (int i = 0; i < kRounds; ++i)
            cache->SetMemoryLimit(i % 2 ? 7 : 9);
    });
    int strange = 0;
    start();
    for (int i = 0; i < kRounds; ++i)
    {
        const int limit = cache->MemoryLimit();
        // 256 is the limit before the first set, which the reader may still see.
        if (limit != 256 && limit != 7 && limit != 9)
            ++strange;
    }
    setter.join();
    EXPECT_EQ(strange, 0);
    EXPECT_EQ(cache->MemoryLimit(), 7);
}
}  // namespace
