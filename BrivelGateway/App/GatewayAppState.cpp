#include "BrivelGateway/App/GatewayAppState.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "KorUtils/Concurrency/NextEmission.h"
#include "KorUtils/Concurrency/OnGuiThread.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

const QString defaultAssociationKey = QStringLiteral("__default_assoc__");

QString associationKey(const QString& associationId)
{
    const QString trimmed = associationId.trimmed();
    return trimmed.isEmpty() ? defaultAssociationKey : trimmed;
}

struct Counters {
    DicomDB::Counts pending;
    DicomDB::Counts totals;
    qint64 synced = 0;
    qint64 failed = 0;
};

} // namespace

GatewayAppState::GatewayAppState(DicomDB& database, NotificationCenter& notifications, Clock clock, QObject* parent)
    : QObject(parent), m_database(database), m_notifications(notifications), m_clock(std::move(clock))
{
    m_databasePool.setMaxThreadCount(1);   // refreshes queue up instead of competing for the database
    m_uploadSpeedResetTimer.setSingleShot(true);
    m_uploadSpeedResetTimer.setInterval(std::chrono::seconds(8));
    connect(&m_uploadSpeedResetTimer, &QTimer::timeout, this, &GatewayAppState::resetUploadSpeed);
    m_transferWindowStart = now();
    m_transferSeriesReferenceBucketStart = now();
    refreshCounts();
    rebuildTransferSeries();
    refreshListenerState();
    QPointer<GatewayAppState> self(this);
    m_listenerObserver = m_notifications.addObserver(NotificationNames::storeListenerStateChanged, this, [self](const QVariantMap&) {
        onGuiThread(self, [](GatewayAppState& state) { state.refreshListenerState(); });
    });
    m_localSyncStateObserver = m_notifications.addObserver(NotificationNames::localSyncStateChanged, this, [self](const QVariantMap&) {
        onGuiThread(self, [](GatewayAppState& state) {
            state.refreshCounts();
            state.rebuildTransferSeries();
        });
    });
}

GatewayAppState::~GatewayAppState()
{
    m_notifications.removeObserver(m_listenerObserver);
    m_notifications.removeObserver(m_localSyncStateObserver);
    m_databasePool.waitForDone();
}

GatewayAppState& GatewayAppState::shared()
{
    static GatewayAppState* state = new GatewayAppState(DicomDB::shared(), NotificationCenter::shared());   // lives until exit
    return *state;
}

void GatewayAppState::setListenerStateProvider(std::function<bool()> provider)
{
    m_listenerStateProvider = std::move(provider);
    refreshListenerState();
}

void GatewayAppState::setShowSignInSheet(bool show)
{
    if (m_showSignInSheet == show)
        return;
    m_showSignInSheet = show;
    emit changed();
}

void GatewayAppState::setUpdateBannerMessage(std::optional<QString> message)
{
    m_updateBannerMessage = std::move(message);
    emit changed();
}

QDateTime GatewayAppState::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QCoro::Task<> GatewayAppState::refreshCounts()
{
    if (m_countsRunning) {
        m_countsAgain = true;   // the running refresh goes once more and sees this change too
        co_await nextEmission(this, &GatewayAppState::countsRefreshed);
        co_return;
    }
    m_countsRunning = true;
    QPointer<GatewayAppState> self(this);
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
        if (m_notSyncedImagesCount == 0) {
            resetUploadSpeed();
            emit nothingPending();
        }
    } while (m_countsAgain);
    m_countsRunning = false;
    emit countsRefreshed();
}

void GatewayAppState::refreshListenerState()
{
    m_isDimseListening = m_listenerStateProvider && m_listenerStateProvider();
    if (!m_isDimseListening) {
        m_activeReceiveAssociations.clear();
        m_isReceivingNow = false;
    }
    emit changed();
}

void GatewayAppState::associationStarted(const QString& associationId)
{
    m_activeReceiveAssociations.insert(associationKey(associationId));
    setReceivingFromAssociations();
}

void GatewayAppState::associationEnded(const QString& associationId)
{
    if (!m_activeReceiveAssociations.remove(associationKey(associationId)))
        return;   // never started: nothing changes
    setReceivingFromAssociations();
}

void GatewayAppState::clearReceivingAssociations()
{
    m_activeReceiveAssociations.clear();
    setReceivingFromAssociations();
}

void GatewayAppState::setReceivingFromAssociations()
{
    m_isReceivingNow = !m_activeReceiveAssociations.isEmpty();
    emit changed();
}

QDateTime GatewayAppState::alignedBucketStart(const QDateTime& date, qint64 bucketSeconds)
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

QCoro::Task<> GatewayAppState::rebuildTransferSeries()
{
    const qint64 width = m_transferTimeframe.secondsPerBucket();
    const QDateTime current = alignedBucketStart(now(), width);
    const int buckets = std::max(m_transferVisibleBucketCount, 1);
    const QDateTime start = current.addSecs(-width * (buckets - 1));
    const QDateTime end = current.addSecs(width);
    const quint64 generation = ++m_seriesGeneration;
    QPointer<GatewayAppState> self(this);
    DicomDB* database = &m_database;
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
        co_return;
    }
    if (!self || generation != m_seriesGeneration)
        co_return;   // a newer rebuild (or a timeframe change) owns the series now
    m_transferReceivedSeries = series[0];
    m_transferSentSeries = series[1];
    m_transferWindowStart = start;
    m_transferSeriesReferenceBucketStart = current;
    emit changed();
}

void GatewayAppState::recordReceivedItem()
{
    const qint64 width = m_transferTimeframe.secondsPerBucket();
    const QDateTime current = alignedBucketStart(now(), width);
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

void GatewayAppState::selectTimeframe(TransferTimeframe timeframe)
{
    if (timeframe == m_transferTimeframe && m_transferVisibleBucketCount == timeframe.defaultBucketCount())
        return;
    m_transferTimeframe = timeframe;
    m_transferVisibleBucketCount = timeframe.defaultBucketCount();
    m_transferZoomDeltaAccumulator = 0;
    m_transferReceivedSeries = QList<qint64>(m_transferVisibleBucketCount, 0);
    m_transferSentSeries = QList<qint64>(m_transferVisibleBucketCount, 0);
    emit changed();
    rebuildTransferSeries();
}

void GatewayAppState::zoomTransferRange(double scrollDelta)
{
    if (scrollDelta == 0)
        return;
    m_transferZoomDeltaAccumulator += scrollDelta;
    const int steps = static_cast<int>(std::fabs(m_transferZoomDeltaAccumulator) / 8);
    if (steps < 1)
        return;
    const bool zoomIn = m_transferZoomDeltaAccumulator > 0;
    m_transferZoomDeltaAccumulator += zoomIn ? -8.0 * steps : 8.0 * steps;
    const int defaultCount = m_transferTimeframe.defaultBucketCount();
    const int current = m_transferVisibleBucketCount;
    int wanted = static_cast<int>(std::round(current * std::pow(1.08, zoomIn ? -steps : steps)));
    if (wanted == current)
        wanted = zoomIn ? current - steps : current + steps;
    wanted = std::min(defaultCount * 12, std::max(defaultCount / 3, wanted));
    if (wanted == current)
        return;
    m_transferVisibleBucketCount = wanted;
    ++m_transferZoomRevision;
    emit changed();
    rebuildTransferSeries();
}

QString GatewayAppState::transferRangeLabel() const
{
    const qint64 width = m_transferTimeframe.secondsPerBucket();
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

void GatewayAppState::recordUploadThroughput(qint64 bytes, double seconds)
{
    if (bytes < 1 || !(seconds > 0))
        return;
    const double sample = static_cast<double>(bytes) * 8 / seconds / 1'000'000;
    if (!std::isfinite(sample) || sample <= 0)
        return;
    const double current = m_uploadSpeedMbps;
    const QDateTime at = now();
    const bool recentlyShown = m_lastUploadSpeedUpdateAt.isValid() && m_lastUploadSpeedUpdateAt.msecsTo(at) < 1200;
    if (current > 0 && recentlyShown) {
        scheduleUploadSpeedReset();   // uploads go on: keep the shown value, but not the sample
        return;
    }
    m_uploadSpeedMbps = current > 0 ? 0.35 * sample + 0.65 * current : sample;
    m_lastUploadSpeedUpdateAt = at;
    scheduleUploadSpeedReset();
    emit changed();
}

void GatewayAppState::resetUploadSpeed()
{
    m_uploadSpeedResetTimer.stop();
    m_lastUploadSpeedUpdateAt = QDateTime();
    if (m_uploadSpeedMbps == 0)
        return;
    m_uploadSpeedMbps = 0;
    emit changed();
}

void GatewayAppState::scheduleUploadSpeedReset()
{
    m_uploadSpeedResetTimer.start();   // a running countdown starts again
}
