#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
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

    // Runs the job on the worker and waits for it; inline when called from the worker itself, so a
    // job may call back into the executor. The job's exception reaches the caller.
    template <typename Fn>
    std::invoke_result_t<Fn> runAndWait(Fn fn)
    {
        if (isCurrentThread())
            return fn();
        std::packaged_task<std::invoke_result_t<Fn>()> task(std::move(fn));
        auto result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

    bool isCurrentThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    const QString& label() const { return m_label; }

private:
    void run();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
