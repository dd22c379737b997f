// ZChronometer: named timing counters kept apart per thread. A thread starts
// and stops a counter by name, or adds a duration it measured itself; totals
// are read per name (summed over threads) or listed as text.
//
// Time is counted in milliseconds of the local time of day (0 to 86,399,999,
// from QTime::currentTime); a stop earlier in the day than its start counts
// across midnight. The tick source can be replaced (tests). Every operation
// takes the mutex, so counters may be started, stopped, read, reset and
// cleared from any thread at the same time.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>

class ZChronometer
{
public:
    struct Counter
    {
        Counter() = default;
        int64_t count = 0;       // stops and additions
        int64_t totalTicks = 0;  // sum of the measured durations
        int64_t startTicks = 0;  // tick value of the last start
    };

    // Units of convert, stop and total: 1 ns, 2 us, 3 ms, anything else s.
    enum Unit
    {
        Nanoseconds = 1,
        Microseconds = 2,
        Milliseconds = 3,
        Seconds = 4,
    };

    using TickSource = int64_t (*)();

    explicit ZChronometer(TickSource tickSource = &ZChronometer::currentTicks);
    ~ZChronometer();
    ZChronometer(const ZChronometer&) = delete;
    ZChronometer& operator=(const ZChronometer&) = delete;

    // The process-wide instance, built during static initialisation.
    static ZChronometer& global();

    void start(const QString& name);
    // Duration since this thread's last start of the name (0, nothing
    // changed, when it never started it), added to its counter.
    int64_t stop(const QString& name);
    double stop(const QString& name, int unit);
    void add(const QString& name, int64_t ticks);

    // Over every thread's counter of the name.
    int64_t totalTicks(const QString& name) const;
    double total(const QString& name, int unit) const;
    int64_t totalCount(const QString& name) const;
    int threadCount(const QString& name) const;  // counters with a count above 0
    QStringList counterKeys(const QString& name) const;

    void reset(const QString& name);
    void clear();
    // " <key> : <totalTicks>, <count>\r\n" per counter, in key order.
    QString report() const;
    // The duration in the largest unit in which it exceeds 1, e.g. " 1.5 s".
    QString format(int64_t ticks) const;
    double convert(int64_t ticks, int unit) const;

    static int64_t currentTicks();
    int64_t ticks() const { return tickSource_(); }

    static constexpr int64_t TicksPerDay = 86400000;

private:
    static QString KeyOf(const QString& name);
    QStringList KeysLocked(const QString& name) const;

    const int64_t ticksPerSecond_ = 1000;
    TickSource tickSource_;
    mutable std::mutex mutex_;
    QMap<QString, Counter> counters_;
};
