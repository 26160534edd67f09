/*
 * Keeps per-bucket received and sent counts for the chart window, together with the bucket
 * boundaries they refer to. rebuildTransferSeries() reads both series from the database on a
 * worker pool, one run at a time, and folds requests made meanwhile into another pass.
 * recordReceivedItem() moves the window forward and counts a file without a read.
 * selectTimeframe() and zoomTransferRange() change the bucket width or count, bump the shape
 * revision so that reads in flight are dropped, and start a rebuild.
 */
#include "BrivelGateway/App/TransferChart.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "KorUtils/Concurrency/NextEmission.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

TransferChart::TransferChart(DicomDB& database, QThreadPool& databasePool, Clock clock, QObject* parent)
    : QObject(parent), m_database(database), m_databasePool(databasePool), m_clock(std::move(clock))
{
    m_transferWindowStart = now();
    m_transferSeriesReferenceBucketStart = now();
}

QDateTime TransferChart::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// Width 7200 at 15:40 gives 14:00, and width 900 at 10:37 gives 10:30; a result that is not a
// valid local time, as in a daylight-saving gap, falls back to the given date.
QDateTime TransferChart::alignedBucketStart(const QDateTime& date, qint64 bucketSeconds)
{
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    QDateTime aligned;
    if (bucketSeconds >= 86400) {
        aligned = day.startOfDay();
    } else if (bucketSeconds >= 3600) {
        const int hours = std::max<int>(1, static_cast<int>(bucketSeconds / 3600));
        aligned = QDateTime(day, QTime(time.hour() - time.hour() % hours, 0), Qt::LocalTime);
    } else {
        const int minutes = std::max<int>(1, static_cast<int>(bucketSeconds / 60));
        aligned = QDateTime(day, QTime(time.hour(), time.minute() - time.minute() % minutes), Qt::LocalTime);
    }
    return aligned.isValid() ? aligned : date;
}

QCoro::Task<> TransferChart::rebuildTransferSeries()
{
    // Callers arriving mid-run wait for seriesRebuilt, which fires only after the last folded
    // pass.
    if (m_rebuildRunning) {
        m_rebuildAgain = true;   // the running rebuild reads once more and sees this change too
        co_await nextEmission(this, &TransferChart::seriesRebuilt);
        co_return;
    }
    m_rebuildRunning = true;
    QPointer<TransferChart> self(this);
    DicomDB* database = &m_database;
    do {
        m_rebuildAgain = false;
        const qint64 width = m_transferTimeframe.secondsPerBucket();
        const QDateTime current = alignedBucketStart(now(), width);
        const int buckets = std::max(m_transferVisibleBucketCount, 1);
        // With 24 hourly buckets and a current bucket of 14:00, start is 15:00 the day before and
        // end is 15:00 today, so the last bucket holds the current hour.
        const QDateTime start = current.addSecs(-width * (buckets - 1));
        const QDateTime end = current.addSecs(width);
        const quint64 shape = m_shapeRevision;
        QList<QList<qint64>> series;
        // Named: g++ 12 destroys a lambda temporary with such captures twice in a co_await expression.
        const auto read = [database, start, end, width, buckets] {
            QList<qint64> received(buckets, 0);
            QList<qint64> sent(buckets, 0);
            database->transferActivity(start, end, static_cast<double>(width), buckets, received, sent);
            return QList<QList<qint64>>{received, sent};
        };
        try {
            series = co_await runOnWorker(m_databasePool, read);
        } catch (const std::exception& error) {
            Log::error(error);
        }
        // Returns without touching any member if the chart was destroyed during the read.
        if (!self)
            co_return;
        // Read for a timeframe or zoom changed meanwhile: the next pass reads for the new one.
        if (series.size() != 2 || shape != m_shapeRevision)
            continue;
        // Reached only with both series read for the current shape. A failed read leaves series
        // empty and keeps the previous figures; continue jumps to the loop test, so a pass repeats
        // only when m_rebuildAgain was set.
        m_transferReceivedSeries = series[0];
        m_transferSentSeries = series[1];
        m_transferWindowStart = start;
        m_transferSeriesReferenceBucketStart = current;
        emit changed();
    } while (m_rebuildAgain);
    m_rebuildRunning = false;
    emit seriesRebuilt();
}

void TransferChart::recordReceivedItem()
{
    const qint64 width = m_transferTimeframe.secondsPerBucket();
    const QDateTime current = alignedBucketStart(now(), width);
    // Rolls the window forward by whole buckets: a reference of 12:00 and a current bucket of
    // 15:00 at width 3600 give 3 steps, which drop the 3 oldest buckets and append 3 zeros; as
    // many steps as buckets, or more, clear both series.
    if (current > m_transferSeriesReferenceBucketStart) {
        const qint64 steps = m_transferSeriesReferenceBucketStart.secsTo(current) / width;
        if (steps >= 1) {
            const int buckets = m_transferVisibleBucketCount;
            if (buckets <= steps) {
                m_transferReceivedSeries = QList<qint64>(buckets, 0);
                m_transferSentSeries = QList<qint64>(buckets, 0);
                m_transferWindowStart = current.addSecs(-width * (buckets - 1));
            } else {
                for (QList<qint64>* series : {&m_transferReceivedSeries, &m_transferSentSeries}) {
                    series->remove(0, std::min<qsizetype>(steps, series->size()));
                    series->append(QList<qint64>(steps, 0));
                }
                m_transferWindowStart = m_transferWindowStart.addSecs(width * steps);
            }
            m_transferSeriesReferenceBucketStart = current;
        }
    }
    if (!m_transferReceivedSeries.isEmpty())
        ++m_transferReceivedSeries.last();
    emit changed();
}

void TransferChart::selectTimeframe(TransferTimeframe timeframe)
{
    // The same timeframe still resets the chart when zooming has changed the bucket count.
    if (timeframe == m_transferTimeframe && m_transferVisibleBucketCount == timeframe.defaultBucketCount())
        return;
    m_transferTimeframe = timeframe;
    m_transferVisibleBucketCount = timeframe.defaultBucketCount();
    m_transferZoomDeltaAccumulator = 0;
    // Zeroed at once so the chart shows the new shape before the read returns; the revision bump
    // drops any read still in flight.
    m_transferReceivedSeries = QList<qint64>(m_transferVisibleBucketCount, 0);
    m_transferSentSeries = QList<qint64>(m_transferVisibleBucketCount, 0);
    ++m_shapeRevision;
    emit changed();
    rebuildTransferSeries();
}

void TransferChart::zoomTransferRange(double scrollDelta)
{
    if (scrollDelta == 0)
        return;
    m_transferZoomDeltaAccumulator += scrollDelta;
    // Every 8 units of scroll make one step, and the remainder carries over: 20 gives 2 steps and
    // keeps 4.
    const int steps = static_cast<int>(std::fabs(m_transferZoomDeltaAccumulator) / 8);
    if (steps < 1)
        return;
    const bool zoomIn = m_transferZoomDeltaAccumulator > 0;
    m_transferZoomDeltaAccumulator += zoomIn ? -8.0 * steps : 8.0 * steps;
    const int defaultCount = m_transferTimeframe.defaultBucketCount();
    const int current = m_transferVisibleBucketCount;
    // Each step scales the count by 1.08, so 24 zooming in by one step gives round(22.2), which is
    // 22; when rounding leaves the count unchanged, as with 5 zooming out, the count moves by one
    // per step instead.
    int wanted = static_cast<int>(std::round(current * std::pow(1.08, zoomIn ? -steps : steps)));
    if (wanted == current)
        wanted = zoomIn ? current - steps : current + steps;
    // Bounded between a third of the default and twelve times it: 8 to 288 for a default of 24.
    wanted = std::min(defaultCount * 12, std::max(defaultCount / 3, wanted));
    if (wanted == current)
        return;
    m_transferVisibleBucketCount = wanted;
    ++m_transferZoomRevision;
    ++m_shapeRevision;
    emit changed();
    rebuildTransferSeries();
}

QString TransferChart::transferRangeLabel() const
{
    const qint64 width = m_transferTimeframe.secondsPerBucket();
    // 24 hourly buckets span 86400 s, shown as Last 1d, and 30 show as 1d 6h; only the first two
    // nonzero units are kept, and a span under a minute falls back to whole hours.
    const qint64 span = width * std::max(m_transferVisibleBucketCount, 1);
    const qint64 days = span / 86400;
    const qint64 hours = span % 86400 / 3600;
    const qint64 minutes = span % 3600 / 60;
    QStringList units;
    if (days > 0)
        units << QString::number(days) + QStringLiteral("d");
    if (hours > 0)
        units << QString::number(hours) + QStringLiteral("h");
    if (minutes > 0)
        units << QString::number(minutes) + QStringLiteral("m");
    if (units.isEmpty())
        return QStringLiteral("Last ") + QString::number(span / 3600) + QStringLiteral("h");
    return QStringLiteral("Last ") + units.mid(0, 2).join(QLatin1Char(' '));
}
