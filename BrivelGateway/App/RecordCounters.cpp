#include "BrivelGateway/App/RecordCounters.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "KorUtils/Concurrency/NextEmission.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QPointer>
#include <QThreadPool>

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
        co_await nextEmission(this, &RecordCounters::countsRefreshed);
        co_return;
    }
    m_countsRunning = true;
    QPointer<RecordCounters> self(this);
    DicomDB* database = &m_database;
    do {
        m_countsAgain = false;
        Counters counters;
        try {
            counters = co_await runOnWorker(m_databasePool, [database] {
                Counters read;
                read.pending = database->pendingCounts();
                read.totals = database->totalCounts();
                read.synced = database->syncedImageCount();
                read.failed = database->failedImageCount();
                return read;
            });
        } catch (const std::exception& error) {
            Log::error(error);
        }
        if (!self)
            co_return;
        m_notSyncedStudiesCount = counters.pending.studies;
        m_notSyncedSeriesCount = counters.pending.series;
        m_notSyncedImagesCount = counters.pending.images;
        m_receivedStudiesCount = counters.totals.studies;
        m_receivedSeriesCount = counters.totals.series;
        m_syncedImagesCount = counters.synced;
        m_receivedImagesCount = m_notSyncedImagesCount + m_syncedImagesCount;
        m_failedImagesCount = counters.failed;
        emit changed();
        if (m_notSyncedImagesCount == 0)
            emit nothingPending();
    } while (m_countsAgain);
    m_countsRunning = false;
    emit countsRefreshed();
}
