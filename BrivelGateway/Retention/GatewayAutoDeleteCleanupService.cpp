/*
 * Deletes locally stored images older than the retention setting, one run at a time. The cutoff
 * rule, the deletion and the clock are injected as functions. requestCleanup posts runCleanup to
 * m_queue, and runCleanup can also be called directly with a given time. m_isCleanupRunning,
 * guarded by m_stateLock, turns away a run that starts while another is under way. Each run that
 * prunes logs its counts and emits recordsChanged when it deleted anything.
 */
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupService.h"

#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/LocalStore/GatewayDatabaseError.h"
#include "BrivelGateway/Log/GatewayLogEvent.h"
#include "BrivelGateway/Log/GatewayLogging.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/Log.h"

GatewayAutoDeleteCleanupService::GatewayAutoDeleteCleanupService(GatewayLogging& logger, CutoffDateProvider cutoffDateProvider,
                                                                 Pruner pruner, DateProvider dateProvider, QObject* parent)
    : QObject(parent),
      m_logger(logger),
      m_cutoffDateProvider(std::move(cutoffDateProvider)),
      m_pruner(std::move(pruner)),
      m_dateProvider(std::move(dateProvider))
{
}

GatewayAutoDeleteCleanupService& GatewayAutoDeleteCleanupService::shared()
{
    return ApplicationMember<GatewayAutoDeleteCleanupService>::get("GatewayAutoDeleteCleanupService");
}

std::optional<QDateTime> GatewayAutoDeleteCleanupService::retentionCutoff(const Settings& settings, const QDateTime& now)
{
    const Settings::AutoDelete retention = settings.effectiveAutoDelete();
    // Without a value there is no retention, whatever the mode.
    if (!retention.value)
        return std::nullopt;
    // Computed in local time, so days and months follow the local calendar; per
    // QDateTime::addMonths, one month back from 31 March lands on the last day of February.
    const QDateTime local = now.toLocalTime();
    QDateTime cutoff;
    switch (retention.mode.value()) {
    case GatewayAutoDeleteMode::never:
        return std::nullopt;
    case GatewayAutoDeleteMode::days:
        // Example: a value of 30 days from 15 June 10:00 local time gives a cutoff of 16 May
        // 10:00.
        cutoff = local.addDays(-*retention.value);
        break;
    case GatewayAutoDeleteMode::months:
        cutoff = local.addMonths(-static_cast<int>(*retention.value));
        break;
    }
    // An invalid result, such as one out of QDateTime's range, means no cleanup.
    if (!cutoff.isValid())
        return std::nullopt;
    return cutoff;
}

void GatewayAutoDeleteCleanupService::requestCleanup(QString reason, std::optional<QString> correlationId)
{
    m_queue.post([this, reason = std::move(reason), correlationId = std::move(correlationId)] {
        runCleanup(reason, correlationId);
    });
}

std::optional<LocalPruneResult> GatewayAutoDeleteCleanupService::runCleanup(const QString& trigger,
                                                                            const std::optional<QString>& correlationId,
                                                                            std::optional<QDateTime> now)
{
    {
        std::lock_guard lock(m_stateLock);
        // A call during another run returns nullopt at once instead of waiting, the same result as
        // having no cutoff.
        if (m_isCleanupRunning)
            return std::nullopt;
        m_isCleanupRunning = true;
    }
    // Called by hand on each return path below, so that the next run may start.
    const auto finish = [this] {
        std::lock_guard lock(m_stateLock);
        m_isCleanupRunning = false;
    };
    // An explicit now takes the place of m_dateProvider.
    const std::optional<QDateTime> cutoff = m_cutoffDateProvider(now.value_or(m_dateProvider()));
    if (!cutoff) {
        finish();
        return std::nullopt;
    }
    LocalPruneResult result;
    try {
        result = m_pruner(*cutoff);
    } catch (const GatewayDatabaseError& error) {
        Log::error(error);   // nothing was deleted; the next clean-up tries again
        finish();
        return std::nullopt;
    }

    GatewayLogEvent event;
    event.eventId = GatewayLogEvent::newEventId();
    event.timestamp = QDateTime::currentDateTimeUtc();
    // Logged as a warning when any image failed to delete, and as info otherwise; the event is
    // logged even when nothing was eligible.
    event.level = result.failedImageCount > 0 ? GatewayLogLevel::warning : GatewayLogLevel::info;
    event.category = GatewayLogCategory::uploadQueue;
    event.action = GatewayLogAction::localRetentionCleanupCompleted;
    event.outcome = GatewayLogOutcome::completed;
    event.correlationId = correlationId;
    event.details = QMap<QString, QString>{
        {QStringLiteral("trigger"), trigger},
        {QStringLiteral("eligible_images"), QString::number(result.eligibleImageCount)},
        {QStringLiteral("deleted_images"), QString::number(result.deletedImageCount)},
        {QStringLiteral("deleted_series"), QString::number(result.deletedSeriesCount)},
        {QStringLiteral("deleted_studies"), QString::number(result.deletedStudyCount)},
        {QStringLiteral("deleted_files"), QString::number(result.deletedFileCount)},
        {QStringLiteral("failed_images"), QString::number(result.failedImageCount)},
    };
    m_logger.log(event);

    // Only actual deletions emit recordsChanged; a run whose eligible images all failed emits
    // nothing.
    const bool deletedAnything = result.deletedImageCount > 0 || result.deletedSeriesCount > 0
        || result.deletedStudyCount > 0 || result.deletedFileCount > 0;
    if (deletedAnything)
        emit recordsChanged();
    finish();
    return result;
}
