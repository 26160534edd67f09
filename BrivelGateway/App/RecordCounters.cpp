/*
 * Reads the pending, total, synced and failed counts from the database on a worker pool and copies
 * them into the GUI-thread properties. refreshCounts runs at most one read loop at a time. A call
 * made during a run sets a flag that makes the loop read once more, and then waits for
 * countsRefreshed, which fires when the loop ends. A failed read keeps the old numbers and sets
 * refreshFailed.
 */
#include "BrivelGateway/App/RecordCounters.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "KorUtils/Concurrency/NextEmission.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QPointer>
#include <QThreadPool>

#include <optional>

namespace {

struct Counters {
    DicomDB::Counts pending;
    DicomDB::Counts totals;
    qint64 synced = 0;
    qint64 failed = 0;
};

} // namespace

RecordCounters::RecordCounters(DicomDB& database, QThreadPool& databasePool, QObject* parent)
    : QObject(parent), m_database(database), m_databasePool(databasePool)
{
}

QCoro::Task<> RecordCounters::refreshCounts()
{
    if (m_countsRunning) {
        m_countsAgain = true;   // the running refresh goes once more and sees this change too
        // This caller resumes only when the whole loop, including the extra pass it asked for, has
        // emitted countsRefreshed.
        co_await nextEmission(this, &RecordCounters::countsRefreshed);
        co_return;
    }
    m_countsRunning = true;
    QPointer<RecordCounters> self(this);
    // The worker captures the database pointer rather than this, so the read never touches this
    // object.
    DicomDB* database = &m_database;
    do {
        // The flag is cleared before each read, so any requests that arrive during this read cause
        // exactly one more pass.
        m_countsAgain = false;
        std::optional<Counters> read;
        try {
            read = co_await runOnWorker(m_databasePool, [database] {
                Counters counts;
                counts.pending = database->pendingCounts();
                counts.totals = database->totalCounts();
                counts.synced = database->syncedImageCount();
                counts.failed = database->failedImageCount();
                return counts;
            });
        } catch (const std::exception& error) {
            // A std::exception from the read is logged and leaves read empty, which is handled
            // below as a failed read.
            Log::error(error);
        }
        // This object can be deleted while the read runs; returning here touches no member.
        if (!self)
            co_return;
        if (!read) {
            // A failed read is no empty gateway: the last counts stay, marked as not refreshed.
            m_refreshFailed = true;
            emit changed();
            // In a do-while loop, continue jumps to the loop test, so a folded request still gets
            // its extra pass after a failure.
            continue;
        }
        const Counters& counters = *read;
        m_refreshFailed = false;
        m_notSyncedStudiesCount = counters.pending.studies;
        m_notSyncedSeriesCount = counters.pending.series;
        m_notSyncedImagesCount = counters.pending.images;
        m_receivedStudiesCount = counters.totals.studies;
        m_receivedSeriesCount = counters.totals.series;
        m_syncedImagesCount = counters.synced;
        // Received images are derived rather than read: 3 pending plus 7 synced gives 10 received.
        m_receivedImagesCount = m_notSyncedImagesCount + m_syncedImagesCount;
        m_failedImagesCount = counters.failed;
        emit changed();
        // nothingPending fires on every successful pass with zero pending, not only when the count
        // drops to zero.
        if (m_notSyncedImagesCount == 0)
            emit nothingPending();
    } while (m_countsAgain);
    m_countsRunning = false;
    emit countsRefreshed();
}
