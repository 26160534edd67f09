#pragma once

#include "BrivelGateway/App/TransferTimeframe.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <optional>

class DicomDB;
class NotificationCenter;

// The gateway's live state as every window shows it: the local record counters, whether the
// listener runs and receives, and the transfer chart. Lives on the GUI thread; other threads hop
// there before calling in. Database work runs on a worker and is published when it is done.
class GatewayAppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showSignInSheet READ showSignInSheet WRITE setShowSignInSheet NOTIFY changed)
    Q_PROPERTY(qint64 receivedImagesCount READ receivedImagesCount NOTIFY changed)
    Q_PROPERTY(qint64 receivedStudiesCount READ receivedStudiesCount NOTIFY changed)
    Q_PROPERTY(qint64 receivedSeriesCount READ receivedSeriesCount NOTIFY changed)
    Q_PROPERTY(qint64 notSyncedImagesCount READ notSyncedImagesCount NOTIFY changed)
    Q_PROPERTY(qint64 syncedImagesCount READ syncedImagesCount NOTIFY changed)
    Q_PROPERTY(qint64 failedImagesCount READ failedImagesCount NOTIFY changed)
    Q_PROPERTY(qint64 notSyncedStudiesCount READ notSyncedStudiesCount NOTIFY changed)
    Q_PROPERTY(qint64 notSyncedSeriesCount READ notSyncedSeriesCount NOTIFY changed)
    Q_PROPERTY(bool isDimseListening READ isDimseListening NOTIFY changed)
    Q_PROPERTY(bool isReceivingNow READ isReceivingNow NOTIFY changed)
    Q_PROPERTY(int transferVisibleBucketCount READ transferVisibleBucketCount NOTIFY changed)
    Q_PROPERTY(int transferZoomRevision READ transferZoomRevision NOTIFY changed)
    Q_PROPERTY(QString transferRangeLabel READ transferRangeLabel NOTIFY changed)
    Q_PROPERTY(double uploadSpeedMbps READ uploadSpeedMbps NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;

    GatewayAppState(DicomDB& database, NotificationCenter& notifications, Clock clock = {}, QObject* parent = nullptr);
    ~GatewayAppState() override;

    static GatewayAppState& shared();

    // Whether the listener currently runs; set by the composition root, which owns the listener.
    void setListenerStateProvider(std::function<bool()> provider);

    bool showSignInSheet() const { return m_showSignInSheet; }
    void setShowSignInSheet(bool show);
    qint64 receivedImagesCount() const { return m_receivedImagesCount; }
    qint64 receivedStudiesCount() const { return m_receivedStudiesCount; }
    qint64 receivedSeriesCount() const { return m_receivedSeriesCount; }
    qint64 notSyncedImagesCount() const { return m_notSyncedImagesCount; }
    qint64 syncedImagesCount() const { return m_syncedImagesCount; }
    qint64 failedImagesCount() const { return m_failedImagesCount; }
    qint64 notSyncedStudiesCount() const { return m_notSyncedStudiesCount; }
    qint64 notSyncedSeriesCount() const { return m_notSyncedSeriesCount; }
    bool isDimseListening() const { return m_isDimseListening; }
    bool isReceivingNow() const { return m_isReceivingNow; }
    const std::optional<QString>& updateBannerMessage() const { return m_updateBannerMessage; }
    void setUpdateBannerMessage(std::optional<QString> message);

    // Counters from the local database. Requests made while one runs are folded into one more run.
    QCoro::Task<> refreshCounts();
    void refreshListenerState();
    void associationStarted(const QString& associationId);
    void associationEnded(const QString& associationId);
    // The listener stopped: no association receives any more.
    void clearReceivingAssociations();

    // The transfer chart.
    TransferTimeframe transferTimeframe() const { return m_transferTimeframe; }
    int transferVisibleBucketCount() const { return m_transferVisibleBucketCount; }
    int transferZoomRevision() const { return m_transferZoomRevision; }
    const QList<qint64>& transferReceivedSeries() const { return m_transferReceivedSeries; }
    const QList<qint64>& transferSentSeries() const { return m_transferSentSeries; }
    const QDateTime& transferWindowStart() const { return m_transferWindowStart; }
    QCoro::Task<> rebuildTransferSeries();
    void recordReceivedItem();
    void selectTimeframe(TransferTimeframe timeframe);
    void zoomTransferRange(double scrollDelta);
    QString transferRangeLabel() const;
    // The start of the bucket holding the date, in local time: days at midnight, hours and
    // minutes at multiples of the width.
    static QDateTime alignedBucketStart(const QDateTime& date, qint64 bucketSeconds);

    // Upload speed in megabits per second, smoothed over the throughput samples of the uploads and
    // shown at most every 1.2 s; back to 0 after 8 s without samples, or when nothing is pending.
    double uploadSpeedMbps() const { return m_uploadSpeedMbps; }
    void recordUploadThroughput(qint64 bytes, double seconds);
    void resetUploadSpeed();
    void scheduleUploadSpeedReset();

signals:
    void changed();
    // Reached by the counters when nothing waits for upload any more.
    void nothingPending();
    // A refresh of the counters, with any folded into it, is done.
    void countsRefreshed();

private:
    void setReceivingFromAssociations();
    QDateTime now() const;

    DicomDB& m_database;
    NotificationCenter& m_notifications;
    Clock m_clock;
    std::function<bool()> m_listenerStateProvider;
    QThreadPool m_databasePool;
    int m_listenerObserver = 0;
    int m_localSyncStateObserver = 0;

    bool m_showSignInSheet = false;
    qint64 m_receivedImagesCount = 0;
    qint64 m_receivedStudiesCount = 0;
    qint64 m_receivedSeriesCount = 0;
    qint64 m_notSyncedImagesCount = 0;
    qint64 m_syncedImagesCount = 0;
    qint64 m_failedImagesCount = 0;
    qint64 m_notSyncedStudiesCount = 0;
    qint64 m_notSyncedSeriesCount = 0;
    bool m_isDimseListening = false;
    bool m_isReceivingNow = false;
    std::optional<QString> m_updateBannerMessage;
    QSet<QString> m_activeReceiveAssociations;
    bool m_countsRunning = false;
    bool m_countsAgain = false;

    TransferTimeframe m_transferTimeframe = TransferTimeframe::oneDay;
    int m_transferVisibleBucketCount = 24;
    int m_transferZoomRevision = 0;
    QList<qint64> m_transferReceivedSeries = QList<qint64>(24, 0);
    QList<qint64> m_transferSentSeries = QList<qint64>(24, 0);
    QDateTime m_transferWindowStart;
    QDateTime m_transferSeriesReferenceBucketStart;
    double m_transferZoomDeltaAccumulator = 0;
    quint64 m_seriesGeneration = 0;   // a rebuild that finishes after a newer one started is dropped

    double m_uploadSpeedMbps = 0;
    QDateTime m_lastUploadSpeedUpdateAt;   // invalid: long ago, so the next sample shows at once
    QTimer m_uploadSpeedResetTimer;
};
