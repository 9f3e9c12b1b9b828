#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

// A few threads for the caller list's queries. A job goes to a waiting thread with one wake-up,
// sent after the lock is let go: with QThreadPool the woken thread first waited for the pool's
// lock, still held by the thread that started the job, and a page waited for two wake-ups.
class QueryThreads final
{
    Q_DISABLE_COPY_MOVE(QueryThreads)

public:
    explicit QueryThreads(int maxThreads);
    // Waits for the queued and running jobs, then ends the threads.
    ~QueryThreads();

    void start(std::function<void()> job);
    // Returns once no job is queued or running.
    void waitForDone();

private:
    void run();

    const int m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_allDone;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    int m_waiting = 0;
    int m_running = 0;
    bool m_stopping = false;
};

} // namespace quorvel
