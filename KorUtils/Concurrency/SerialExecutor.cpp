/*
 * The worker thread loops in run(), taking jobs one at a time from a deque guarded by m_mutex.
 * post() appends to the deque, and postAhead() inserts after the earlier jobs given by
 * postAhead(). postAt() keeps jobs in a multimap sorted by due time until queueDueJobs() moves
 * them into the deque. Each call wakes the worker through m_wake. The destructor sets m_stopping,
 * and run() returns once the deque is empty.
 */
#include "KorUtils/Concurrency/SerialExecutor.h"

#include "KorUtils/Log.h"

#include <pthread.h>

// m_thread is declared last, so the label, mutex and queues exist before run() starts on the new
// thread.
SerialExecutor::SerialExecutor(QString label) : m_label(std::move(label)), m_thread([this] { run(); })
{
    // Thread names are limited to 15 bytes; the end of the label is the telling part.
    pthread_setname_np(m_thread.native_handle(), m_label.right(15).toUtf8().constData());
}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialExecutor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialExecutor::postAhead(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        // For example, with two ahead jobs and three posted ones waiting, the new job goes in at
        // index 2, behind the two and before the three.
        m_jobs.insert(m_jobs.begin() + static_cast<std::ptrdiff_t>(m_jobsAhead), std::move(job));
        ++m_jobsAhead;
    }
    m_wake.notify_one();
}

void SerialExecutor::postAt(std::chrono::steady_clock::time_point due, std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_timedJobs.emplace(due, std::move(job));
    }
    m_wake.notify_one();
}

std::optional<std::chrono::steady_clock::time_point> SerialExecutor::queueDueJobs()
{
    const auto now = std::chrono::steady_clock::now();
    // While stopping, every timed job is taken whatever its time, so none is left behind when the
    // thread ends. Jobs with equal times keep the order they were given.
    while (!m_timedJobs.empty() && (m_stopping || m_timedJobs.begin()->first <= now)) {
        m_jobs.push_back(std::move(m_timedJobs.begin()->second));
        m_timedJobs.erase(m_timedJobs.begin());
    }
    if (m_timedJobs.empty())
        return std::nullopt;
    return m_timedJobs.begin()->first;
}

void SerialExecutor::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                const std::optional<std::chrono::steady_clock::time_point> next = queueDueJobs();
                if (m_stopping || !m_jobs.empty())
                    break;
                // A post made during the wait wakes the worker early, and the loop looks again.
                if (next)
                    m_wake.wait_until(lock, *next);
                else
                    m_wake.wait(lock);
            }
            if (m_jobs.empty())
                return;   // stopping, and nothing left to run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Ahead jobs sit at the front of the deque, so taking the front uses up one of them
            // while any remain.
            if (m_jobsAhead > 0)
                --m_jobsAhead;
        }
        try {
            job();
        } catch (const std::exception& error) {
            Log::error(error);   // a posted job has nobody to hand its failure to
        }
    }
}
