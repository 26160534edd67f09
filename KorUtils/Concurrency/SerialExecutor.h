#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

// One worker thread that runs jobs one at a time, in the order they were given.
class SerialExecutor {
public:
    explicit SerialExecutor(QString label);
    ~SerialExecutor();   // runs what is queued, then ends the thread
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Queues the job and returns at once.
    void post(std::function<void()> job);
    // Queues the job ahead of those given by post() that have not started, behind those given
    // before it by postAhead(): for short jobs that must not wait behind long ones.
    void postAhead(std::function<void()> job);
    // Queues the job as post() does once its time has come; the jobs given meanwhile run in the
    // wait. A stopping executor queues it at once.
    void postAt(std::chrono::steady_clock::time_point due, std::function<void()> job);

    // Runs the job on the worker and waits for it; inline when called from the worker itself, so a
    // job may call back into the executor. The job's exception reaches the caller.
    template <typename Fn>
    std::invoke_result_t<Fn> runAndWait(Fn fn)
    {
        return runAndWait(std::move(fn), false);
    }
    // The same, queued as postAhead() queues.
    template <typename Fn>
    std::invoke_result_t<Fn> runAheadAndWait(Fn fn)
    {
        return runAndWait(std::move(fn), true);
    }

    bool isCurrentThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    const QString& label() const { return m_label; }

private:
    template <typename Fn>
    std::invoke_result_t<Fn> runAndWait(Fn fn, bool ahead)
    {
        if (isCurrentThread())
            return fn();
        std::packaged_task<std::invoke_result_t<Fn>()> task(std::move(fn));
        auto result = task.get_future();
        if (ahead)
            postAhead([&task] { task(); });
        else
            post([&task] { task(); });
        return result.get();
    }
    void run();
    // Queues the timed jobs whose time has come; the earliest time still ahead, if any.
    std::optional<std::chrono::steady_clock::time_point> queueDueJobs();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_jobsAhead = 0;   // the first of m_jobs, given by postAhead()
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_timedJobs;
    bool m_stopping = false;
    std::thread m_thread;
};
