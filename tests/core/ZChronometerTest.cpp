#include "core/ZChronometer.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int64_t> fakeNow{0};
int64_t FakeTicks()
{
    return fakeNow.load();
}

QString ThreadKey(const QString& name)
{
    return QString("%1@%2").arg(name).arg(qint64(reinterpret_cast<intptr_t>(QThread::currentThread())));
}

TEST(ZChronometerTest, FormatPicksTheLargestUnitAboveOne)
{
    const ZChronometer c(&FakeTicks);
    EXPECT_EQ(c.format(1500), " 1.5 s");
    EXPECT_EQ(c.format(250), " 250 ms");
    EXPECT_EQ(c.format(1000), "1000 ms");
    EXPECT_EQ(c.format(1), "1000 us");
    EXPECT_EQ(c.format(0), "   0 ns");
    EXPECT_DOUBLE_EQ(c.convert(1500, ZChronometer::Nanoseconds), 1.5e9);
    EXPECT_DOUBLE_EQ(c.convert(1500, 7), 1.5);
}

TEST(ZChronometerTest, StartStopAddAndReport)
{
    ZChronometer c(&FakeTicks);
    EXPECT_EQ(c.report(), "");
    EXPECT_EQ(c.stop("never"), 0);
    EXPECT_TRUE(c.counterKeys("never").isEmpty());
    fakeNow = 1000;
    c.start("K");
    fakeNow = 1012;
    EXPECT_EQ(c.stop("K"), 12);
    c.add("K", 0);
    c.add("K", 0);
    EXPECT_EQ(c.report(), QString(" %1 : 12, 3\r\n").arg(ThreadKey("K")));
    EXPECT_EQ(c.totalTicks("K"), 12);
    EXPECT_EQ(c.totalCount("K"), 3);
    EXPECT_DOUBLE_EQ(c.total("K", ZChronometer::Milliseconds), 12.0);
    // A stop without a new start measures from the same start again.
    fakeNow = 1020;
    EXPECT_DOUBLE_EQ(c.stop("K", ZChronometer::Seconds), 0.02);
    // Across midnight: started at 23:59:59.000, stopped at 00:00:00.500.
    fakeNow = 86399000;
    c.start("night");
    fakeNow = 500;
    EXPECT_EQ(c.stop("night"), 1500);
    // Names with an at sign are never matched.
    c.add("a@b", 5);
    EXPECT_TRUE(c.counterKeys("a@b").isEmpty());
    EXPECT_EQ(c.totalTicks("a@b"), 0);
    EXPECT_EQ(c.counterKeys("a"), QStringList{ThreadKey("a@b")});
    c.reset("K");
    EXPECT_EQ(c.totalTicks("K"), 0);
    EXPECT_EQ(c.threadCount("K"), 0);
    EXPECT_EQ(c.counterKeys("K").size(), 1);
    c.clear();
    EXPECT_EQ(c.report(), "");
}

TEST(ZChronometerTest, ThreadsKeepTheirOwnCounters)
{
    ZChronometer c(&FakeTicks);
    // Both threads live until both are done: a thread's number is the address
    // of its QThread object, which a later thread could reuse.
    std::atomic<int> done{0};
    auto work = [&c, &done](int stops) {
        for (int i = 0; i < stops; ++i) {
            c.start("load");
            c.stop("load");
        }
        ++done;
        while (done < 2) {
        }
    };
    std::thread a(work, 3), b(work, 4);
    a.join();
    b.join();
    const QStringList keys = c.counterKeys("load");
    ASSERT_EQ(keys.size(), 2);
    for (const QString& key : keys)
        EXPECT_TRUE(key.startsWith("load@"));
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(c.threadCount("load"), 2);
    EXPECT_EQ(c.totalCount("load"), 7);
    EXPECT_EQ(c.totalCount("loading"), 0);
}

// Eight threads start, stop and add while others read, reset and clear: under
// ThreadSanitizer (label threads) any unguarded access shows.
TEST(ZChronometerTest, ConcurrentUseIsSafe)
{
    ZChronometer c;  // the real clock
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&c, &go, t] {
            while (!go) {
            }
            const QString name = t % 2 ? "odd" : "even";
            for (int i = 0; i < 300; ++i) {
                switch ((i + t) % 6) {
                case 0: c.start(name); break;
                case 1: c.stop(name); break;
                case 2: c.add(name, i); break;
                case 3: c.report(); c.totalTicks(name); c.threadCount(name); break;
                case 4: c.reset(name); break;
                default: if (i % 60 == 5) c.clear(); break;
                }
            }
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_LE(c.threadCount("odd") + c.threadCount("even"), 8);
    ZChronometer::global().add("global", 1);
    EXPECT_GE(ZChronometer::global().totalCount("global"), 1);
}

} // namespace
