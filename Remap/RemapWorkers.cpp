/*
 * Runs one task on the caller and on pooled threads at once. Workers::Run queues a Job that lives
 * on its own stack, calls the task itself, withdraws the starts nobody took and waits for helpers
 * still inside. Pooled threads loop in Serve, taking starts from the front of the queue. One mutex
 * guards the queue and counts, while atomics let threads watch briefly without it before they
 * sleep.
 */
#include "Remap/RemapWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One run's task and how many helpers may still take it or have it in hand.
struct Job
{
    const std::function<void()>* task;
    // The job is in m_jobs exactly while this is above zero; Run and Serve both rely on that when
    // removing it.
    unsigned unstarted;                 // under the lock
    std::atomic<unsigned> running{0};   // written under the lock
};

// The next run usually comes within a fraction of a millisecond (the faces of a
// cube one after the other): a thread watches for it that long before it
// sleeps, which spares waking it through the system.
constexpr std::chrono::microseconds kWatch(200);

// The clock is read only every 64th turn to keep polling cheap; ready gets one last test when time
// is up.
template <typename Ready>
bool WatchFor(Ready ready)
{
    const auto end = std::chrono::steady_clock::now() + kWatch;
    for (int i = 1;; ++i) {
        if (ready())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (i % 64 == 0 && std::chrono::steady_clock::now() > end)
            return ready();
    }
}

class Workers
{
public:
    static Workers& Instance()
    {
        static Workers workers;
        return workers;
    }

    ~Workers()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void Run(unsigned helpers, const std::function<void()>& task)
    {
        Job job;
        job.task = &task;
        job.unstarted = 0;
        bool queued = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            Grow(helpers);
            // Grow may fall short: 4 helpers asked with 2 threads made gives 2 starts, and with
            // none the caller works alone.
            job.unstarted = std::min<unsigned>(helpers, static_cast<unsigned>(m_threads.size()));
            queued = job.unstarted > 0;
            if (queued) {
                m_jobs.push_back(&job);
                m_queued.store(true, std::memory_order_release);
            }
        }
        if (queued)
            m_wake.notify_all();

        task();

        {
            std::lock_guard<std::mutex> hold(m_lock);
            // With 3 starts queued and 1 taken, 2 remain; the job leaves the queue here, so no
            // thread can find it after Run returns.
            if (job.unstarted > 0) {
                m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
                m_queued.store(!m_jobs.empty(), std::memory_order_release);
                job.unstarted = 0;
            }
        }
        // The acquire pairs with the release in Serve, so the helpers' writes are visible even
        // when the lock is not taken again.
        if (WatchFor([&] { return job.running.load(std::memory_order_acquire) == 0; }))
            return;
        std::unique_lock<std::mutex> hold(m_lock);
        m_done.wait(hold, [&] { return job.running.load(std::memory_order_relaxed) == 0; });
    }

private:
    Workers() = default;

    // Needs m_lock.
    void Grow(unsigned count)
    {
        try {
            while (m_threads.size() < count)
                m_threads.emplace_back([this] { Serve(); });
        } catch (...) {
            // Fewer threads draw the same bytes.
        }
    }

    void Serve()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            if (m_jobs.empty() && !m_stopping) {
                hold.unlock();
                WatchFor([&] { return m_queued.load(std::memory_order_acquire); });
                hold.lock();
                m_wake.wait(hold, [&] { return m_stopping || !m_jobs.empty(); });
            }
            if (m_jobs.empty())
                return;
            Job* job = m_jobs.front();
            if (--job->unstarted == 0) {
                m_jobs.pop_front();
                m_queued.store(!m_jobs.empty(), std::memory_order_release);
            }
            // Counted before the lock is released, so Run cannot see zero between the taking of a
            // start and the call.
            job->running.fetch_add(1, std::memory_order_relaxed);
            hold.unlock();
            (*job->task)();
            hold.lock();
            // The last touch of the job: at zero Run may return and end its lifetime, so the
            // notification uses the pool's m_done.
            if (job->running.fetch_sub(1, std::memory_order_release) == 1)
                m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job*> m_jobs;
    std::atomic<bool> m_queued{false}; // m_jobs is not empty; written under the lock
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

} // namespace

void RemapWorkers::Run(unsigned helpers, const std::function<void()>& task)
{
    if (helpers == 0) {
        task();
        return;
    }
    Workers::Instance().Run(helpers, task);
}

unsigned RemapWorkers::Threads(int threadCount)
{
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    const unsigned threads = threadCount > 0 ? static_cast<unsigned>(threadCount) : std::thread::hardware_concurrency();
    return std::max(1u, threads);
}
