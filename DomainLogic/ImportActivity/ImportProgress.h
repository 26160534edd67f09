#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>

// A counter of completed units out of a total (files or bytes) that a job runner advances from any
// thread; its observer is called on the thread that made the change.
class ImportProgress {
public:
    using Observer = std::function<void()>;

    qint64 totalUnitCount() const { return m_total.load(); }
    qint64 completedUnitCount() const { return m_completed.load(); }
    double fractionCompleted() const;   // 0 without a total

    void setTotalUnitCount(qint64 total);
    void setCompletedUnitCount(qint64 completed);
    void setObserver(Observer observer);

private:
    void changed();

    std::atomic<qint64> m_total = 0;
    std::atomic<qint64> m_completed = 0;
    std::mutex m_observerMutex;
    Observer m_observer;
};
