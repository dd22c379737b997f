/*
 * Keeps all timings in one map under one mutex, keyed by name and thread, so that the same name
 * used on two threads fills two counters. start stores a tick, stop adds the time elapsed since
 * it, and add records a duration measured elsewhere. The totals look up every key of a name
 * through KeysLocked and sum over them.
 */
#include "core/ZChronometer.h"

#include <QThread>
#include <QTime>

namespace {

// Built during static initialisation, destroyed at exit.
ZChronometer processWide;

} // namespace

ZChronometer::ZChronometer(TickSource tickSource) : tickSource_(tickSource ? tickSource : &currentTicks) {}

ZChronometer::~ZChronometer() = default;

ZChronometer& ZChronometer::global()
{
    return processWide;
}

int64_t ZChronometer::currentTicks()
{
    // 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3,723,004.
    const QTime now = QTime::currentTime();
    return ((int64_t(now.hour()) * 60 + now.minute()) * 60 + now.second()) * 1000 + now.msec();
}

// The name must not contain '@', because KeysLocked cuts the key at the first one. A new thread
// that gets the address of a finished one continues its counter.
QString ZChronometer::KeyOf(const QString& name)
{
    const qint64 thread = qint64(reinterpret_cast<intptr_t>(QThread::currentThread()));
    return QString("%1@%2").arg(name).arg(thread);
}

// A second start of the same name replaces the stored tick and leaves the totals alone.
void ZChronometer::start(const QString& name)
{
    const QString key = KeyOf(name);
    std::lock_guard<std::mutex> lock(mutex_);
    // The tick is taken and stored under the lock, after the look-up, so that
    // no insertion, reset or clear runs between them.
    Counter& c = counters_[key];
    c.startTicks = tickSource_();
}

int64_t ZChronometer::stop(const QString& name)
{
    // Read before the key is built and the lock awaited, so that neither counts in the duration.
    const int64_t now = tickSource_();
    const QString key = KeyOf(name);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = counters_.find(key);
    if (it == counters_.end())
        return 0;
    // Started at 86,399,000 and stopped at 500, this is -86,398,500, and adding a day gives 1,500
    // ms.
    int64_t duration = now - it->startTicks;
    if (duration < 0)
        duration += TicksPerDay;  // the day's tick count started again at midnight
    it->totalTicks += duration;
    it->count += 1;
    return duration;
}

double ZChronometer::stop(const QString& name, int unit)
{
    return convert(stop(name), unit);
}

// Creates a missing counter, unlike stop, and leaves startTicks alone, so a measurement in
// progress is not disturbed.
void ZChronometer::add(const QString& name, int64_t ticks)
{
    const QString key = KeyOf(name);
    std::lock_guard<std::mutex> lock(mutex_);
    Counter& c = counters_[key];
    c.totalTicks += ticks;
    c.count += 1;
}

// The caller must already hold the mutex, which is not recursive: the readers below call this and
// not counterKeys, which would lock it again.
QStringList ZChronometer::KeysLocked(const QString& name) const
{
    QStringList keys;
    for (auto it = counters_.constBegin(); it != counters_.constEnd(); ++it) {
        const QString& key = it.key();
        if (key.left(key.indexOf('@')) == name)
            keys.append(key);
    }
    return keys;
}

QStringList ZChronometer::counterKeys(const QString& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return KeysLocked(name);
}

int64_t ZChronometer::totalTicks(const QString& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t sum = 0;
    for (const QString& key : KeysLocked(name))
        sum += counters_.value(key).totalTicks;
    return sum;
}

double ZChronometer::total(const QString& name, int unit) const
{
    return convert(totalTicks(name), unit);
}

int64_t ZChronometer::totalCount(const QString& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t sum = 0;
    for (const QString& key : KeysLocked(name))
        sum += counters_.value(key).count;
    return sum;
}

int ZChronometer::threadCount(const QString& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const QString& key : KeysLocked(name))
        n += counters_.value(key).count > 0 ? 1 : 0;
    return n;
}

// Zeroes the counters but keeps their keys, so they still appear in report and counterKeys; clear
// removes them.
void ZChronometer::reset(const QString& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const QString& key : KeysLocked(name)) {
        const auto it = counters_.find(key);
        if (it != counters_.end())
            *it = Counter();
    }
}

void ZChronometer::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    counters_.clear();
}

QString ZChronometer::report() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    QString text;
    for (auto it = counters_.constBegin(); it != counters_.constEnd(); ++it)
        text += QString(" %1 : %2, %3\r\n").arg(it.key()).arg(it->totalTicks).arg(it->count);
    return text;
}

double ZChronometer::convert(int64_t ticks, int unit) const
{
    const double s = double(ticks) / double(ticksPerSecond_);
    switch (unit) {
    case Nanoseconds: return s * 1e9;
    case Microseconds: return s * 1e6;
    case Milliseconds: return s * 1000.0;
    default: return s;
    }
}

// The comparisons are strict: 1,000 ticks are exactly 1 s and so are given in milliseconds, and 1
// tick in microseconds. Zero and negative durations fall through to nanoseconds.
QString ZChronometer::format(int64_t ticks) const
{
    if (convert(ticks, Seconds) > 1.0)
        return QString("%1 s").arg(convert(ticks, Seconds), 4, 'g', -1);
    if (convert(ticks, Milliseconds) > 1.0)
        return QString("%1 ms").arg(convert(ticks, Milliseconds), 4, 'g', -1);
    if (convert(ticks, Microseconds) > 1.0)
        return QString("%1 us").arg(convert(ticks, Microseconds), 4, 'g', -1);
    return QString("%1 ns").arg(convert(ticks, Nanoseconds), 4, 'g', -1);
}
