#include "Remap/RemapWorkers.h"

#include <algorithm>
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
    unsigned unstarted;
    unsigned running = 0;
};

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
        Job job{&task, 0};
        {
            std::lock_guard<std::mutex> hold(m_lock);
            Grow(helpers);
            job.unstarted = std::min<unsigned>(helpers, static_cast<unsigned>(m_threads.size()));
            if (job.unstarted > 0)
                m_jobs.push_back(&job);
        }
        if (job.unstarted > 0)
            m_wake.notify_all();

        task();

        std::unique_lock<std::mutex> hold(m_lock);
        if (job.unstarted > 0) {
            m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
            job.unstarted = 0;
        }
        m_done.wait(hold, [&] { return job.running == 0; });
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
            m_wake.wait(hold, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            Job* job = m_jobs.front();
            if (--job->unstarted == 0)
                m_jobs.pop_front();
            ++job->running;
            hold.unlock();
            (*job->task)();
            hold.lock();
            if (--job->running == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job*> m_jobs;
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
