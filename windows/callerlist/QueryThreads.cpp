#include "QueryThreads.h"

namespace quorvel {

QueryThreads::QueryThreads(int maxThreads) : m_maxThreads(qMax(1, maxThreads)) { }

QueryThreads::~QueryThreads()
{
    waitForDone();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_jobReady.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void QueryThreads::start(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Threads are made as jobs need them and stay for the next ones. A waiting thread may not
        // have taken the job before this one yet: the queue is compared with the waiting threads.
        if (int(m_jobs.size()) > m_waiting && int(m_threads.size()) < m_maxThreads)
            m_threads.emplace_back([this] { run(); });
    }
    m_jobReady.notify_one();
}

void QueryThreads::waitForDone()
{
    std::unique_lock lock(m_mutex);
    m_allDone.wait(lock, [this] { return m_jobs.empty() && m_running == 0; });
}

void QueryThreads::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_waiting;
        m_jobReady.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        --m_waiting;
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();
        job();
        // What the job holds is let go before the lock is taken again.
        job = nullptr;
        lock.lock();
        --m_running;
        if (m_running == 0 && m_jobs.empty())
            m_allDone.notify_all();
    }
}

} // namespace quorvel
