// The drawing threads Remap::Do shares its runs with: every run is whole when
// Run returns, runs from several threads at once included (also run under the
// ThreadSanitizer).
#include "Remap/RemapWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// One run of units units shared by whoever calls the task; true when every unit
// was done once and no call was still running when Run returned.
bool RunWhole(unsigned helpers, int units, std::set<std::thread::id>* callers = nullptr)
{
    std::atomic<int> next{0};
    std::atomic<int> active{0};
    std::vector<std::atomic<int>> done(units);
    std::mutex callersLock;
    RemapWorkers::Run(helpers, [&] {
        ++active;
        if (callers) {
            std::lock_guard<std::mutex> hold(callersLock);
            callers->insert(std::this_thread::get_id());
        }
        for (int u; (u = next.fetch_add(1)) < units;) {
            if (u % 7 == 0) // some units are slow: the run must wait for them
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++done[u];
        }
        --active;
    });
    if (active.load() != 0)
        return false;
    for (const std::atomic<int>& d : done)
        if (d.load() != 1)
            return false;
    return true;
}

TEST(RemapWorkers, ARunIsWholeWhenItReturns)
{
    for (unsigned helpers : {0u, 1u, 3u, 7u})
        EXPECT_TRUE(RunWhole(helpers, 64)) << helpers;

    // No helper: the caller alone.
    std::set<std::thread::id> callers;
    EXPECT_TRUE(RunWhole(0, 16, &callers));
    EXPECT_EQ(callers, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(RemapWorkers, RunsAtOnceFromSeveralThreadsEachFinish)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&, c] {
            for (int r = 0; r < 20; ++r)
                if (!RunWhole(1 + unsigned(c + r) % 7, 8 + 8 * c))
                    ++wrong;
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(0, wrong.load());
}

} // namespace
