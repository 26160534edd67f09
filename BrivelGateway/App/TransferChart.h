#pragma once

#include "BrivelGateway/App/TransferTimeframe.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class DicomDB;
class QThreadPool;

// The transfer chart: images received and sent per time bucket over the chosen timeframe, zoomed
// by scrolling. Rebuilt from the local database on a worker; lives on the GUI thread.
class TransferChart : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString transferTimeframe READ transferTimeframeRawValue NOTIFY changed)
    Q_PROPERTY(QList<qint64> transferReceivedSeries READ transferReceivedSeries NOTIFY changed)
    Q_PROPERTY(QList<qint64> transferSentSeries READ transferSentSeries NOTIFY changed)
    Q_PROPERTY(QDateTime transferWindowStart READ transferWindowStart NOTIFY changed)
    Q_PROPERTY(int transferVisibleBucketCount READ transferVisibleBucketCount NOTIFY changed)
    Q_PROPERTY(int transferZoomRevision READ transferZoomRevision NOTIFY changed)
    Q_PROPERTY(QString transferRangeLabel READ transferRangeLabel NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;

    // Reads run on databasePool, which the caller keeps until every read is done. An empty clock
    // is the system's.
    TransferChart(DicomDB& database, QThreadPool& databasePool, Clock clock = {}, QObject* parent = nullptr);

    TransferTimeframe transferTimeframe() const { return m_transferTimeframe; }
    QString transferTimeframeRawValue() const { return m_transferTimeframe.rawValue(); }
    int transferVisibleBucketCount() const { return m_transferVisibleBucketCount; }
    int transferZoomRevision() const { return m_transferZoomRevision; }
    const QList<qint64>& transferReceivedSeries() const { return m_transferReceivedSeries; }
    const QList<qint64>& transferSentSeries() const { return m_transferSentSeries; }
    const QDateTime& transferWindowStart() const { return m_transferWindowStart; }
    QString transferRangeLabel() const;

    // Requests made while one runs are folded into one more run.
    QCoro::Task<> rebuildTransferSeries();
    void recordReceivedItem();
    void selectTimeframe(TransferTimeframe timeframe);
    void zoomTransferRange(double scrollDelta);

    // The start of the bucket holding the date, in local time: days at midnight, hours and
    // minutes at multiples of the width.
    static QDateTime alignedBucketStart(const QDateTime& date, qint64 bucketSeconds);

signals:
    void changed();
    // A rebuild, with any folded into it, is done.
    void seriesRebuilt();

private:
    QDateTime now() const;

    DicomDB& m_database;
    QThreadPool& m_databasePool;
    Clock m_clock;
    TransferTimeframe m_transferTimeframe = TransferTimeframe::oneDay;
    int m_transferVisibleBucketCount = 24;
    int m_transferZoomRevision = 0;
    QList<qint64> m_transferReceivedSeries = QList<qint64>(24, 0);
    QList<qint64> m_transferSentSeries = QList<qint64>(24, 0);
    QDateTime m_transferWindowStart;
    QDateTime m_transferSeriesReferenceBucketStart;
    double m_transferZoomDeltaAccumulator = 0;
    quint64 m_shapeRevision = 0;   // series read before a change of timeframe or zoom are dropped
    bool m_rebuildRunning = false;
    bool m_rebuildAgain = false;
};
