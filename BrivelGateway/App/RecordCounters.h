#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class DicomDB;
class QThreadPool;

// The local record counters as every window shows them, read from the local database on a worker.
// Lives on the GUI thread.
class RecordCounters : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 receivedImagesCount READ receivedImagesCount NOTIFY changed)
    Q_PROPERTY(qint64 receivedStudiesCount READ receivedStudiesCount NOTIFY changed)
    Q_PROPERTY(qint64 receivedSeriesCount READ receivedSeriesCount NOTIFY changed)
    Q_PROPERTY(qint64 notSyncedImagesCount READ notSyncedImagesCount NOTIFY changed)
    Q_PROPERTY(qint64 syncedImagesCount READ syncedImagesCount NOTIFY changed)
    Q_PROPERTY(qint64 failedImagesCount READ failedImagesCount NOTIFY changed)
    Q_PROPERTY(qint64 notSyncedStudiesCount READ notSyncedStudiesCount NOTIFY changed)
    Q_PROPERTY(qint64 notSyncedSeriesCount READ notSyncedSeriesCount NOTIFY changed)
    Q_PROPERTY(bool refreshFailed READ refreshFailed NOTIFY changed)

public:
    // Reads run on databasePool, which the caller keeps until every read is done.
    RecordCounters(DicomDB& database, QThreadPool& databasePool, QObject* parent = nullptr);

    qint64 receivedImagesCount() const { return m_receivedImagesCount; }
    qint64 receivedStudiesCount() const { return m_receivedStudiesCount; }
    qint64 receivedSeriesCount() const { return m_receivedSeriesCount; }
    qint64 notSyncedImagesCount() const { return m_notSyncedImagesCount; }
    qint64 syncedImagesCount() const { return m_syncedImagesCount; }
    qint64 failedImagesCount() const { return m_failedImagesCount; }
    qint64 notSyncedStudiesCount() const { return m_notSyncedStudiesCount; }
    qint64 notSyncedSeriesCount() const { return m_notSyncedSeriesCount; }
    // The last read of the database failed: the counts are the last ones read, not current ones.
    bool refreshFailed() const { return m_refreshFailed; }

    // Requests made while one runs are folded into one more run.
    QCoro::Task<> refreshCounts();

signals:
    void changed();
    // Reached by the counters when nothing waits for upload any more.
    void nothingPending();
    // A refresh, with any folded into it, is done.
    void countsRefreshed();

private:
    DicomDB& m_database;
    QThreadPool& m_databasePool;
    qint64 m_receivedImagesCount = 0;
    qint64 m_receivedStudiesCount = 0;
    qint64 m_receivedSeriesCount = 0;
    qint64 m_notSyncedImagesCount = 0;
    qint64 m_syncedImagesCount = 0;
    qint64 m_failedImagesCount = 0;
    qint64 m_notSyncedStudiesCount = 0;
    qint64 m_notSyncedSeriesCount = 0;
    bool m_refreshFailed = false;
    bool m_countsRunning = false;
    bool m_countsAgain = false;
};
