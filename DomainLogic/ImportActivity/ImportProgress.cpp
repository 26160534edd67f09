/*
 * Keeps two atomic counts and calls the single observer after each set; the observer is replaced
 * under a mutex.
 */
#include "DomainLogic/ImportActivity/ImportProgress.h"

double ImportProgress::fractionCompleted() const
{
    const qint64 total = m_total.load();
    // For example, 3 completed of 4 gives 0.75; a total of 0 or less gives 0.
    return total > 0 ? static_cast<double>(m_completed.load()) / static_cast<double>(total) : 0.0;
}

void ImportProgress::setTotalUnitCount(qint64 total)
{
    m_total = total;
    changed();
}

void ImportProgress::setCompletedUnitCount(qint64 completed)
{
    m_completed = completed;
    changed();
}

void ImportProgress::setObserver(Observer observer)
{
    std::lock_guard lock(m_observerMutex);
    m_observer = std::move(observer);
}

void ImportProgress::changed()
{
    // The observer is copied under the lock and called outside it, so it may call setObserver
    // itself without deadlocking.
    Observer observer;
    {
        std::lock_guard lock(m_observerMutex);
        observer = m_observer;
    }
    if (observer)
        observer();
}
