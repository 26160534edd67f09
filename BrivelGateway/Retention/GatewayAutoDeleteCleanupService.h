#pragma once

#include "BrivelGateway/LocalStore/DicomDBRecords.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupServicing.h"
#include "KorUtils/Concurrency/SerialExecutor.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <mutex>
#include <optional>

class GatewayLogging;
class Settings;

// Deletes local images that reached the cloud longer ago than the retention period, one clean-up
// at a time on its own queue, and logs what it did.
class GatewayAutoDeleteCleanupService final : public QObject, public GatewayAutoDeleteCleanupServicing {
    Q_OBJECT
public:
    using CutoffDateProvider = std::function<std::optional<QDateTime>(const QDateTime& now)>;
    using Pruner = std::function<LocalPruneResult(const QDateTime& cutoff)>;
    using DateProvider = std::function<QDateTime()>;

    GatewayAutoDeleteCleanupService(GatewayLogging& logger, CutoffDateProvider cutoffDateProvider, Pruner pruner,
                                    DateProvider dateProvider, QObject* parent = nullptr);

    // The application object's clean-up service; throws when there is none.
    static GatewayAutoDeleteCleanupService& shared();

    // The retention cutoff: now minus the kept days or months in the local calendar (a month back
    // from 31 March is the last day of February); none when files are kept for ever.
    static std::optional<QDateTime> retentionCutoff(const Settings& settings, const QDateTime& now);

    void requestCleanup(QString reason, std::optional<QString> correlationId = std::nullopt) override;

    // Runs on the calling thread; none when another clean-up is running, nothing is to be deleted or
    // the database could not be pruned.
    std::optional<LocalPruneResult> runCleanup(const QString& trigger, const std::optional<QString>& correlationId,
                                               std::optional<QDateTime> now = std::nullopt);

signals:
    // A clean-up deleted images, series, studies or files. Emitted on the thread that ran it.
    void recordsChanged();

private:
    GatewayLogging& m_logger;
    CutoffDateProvider m_cutoffDateProvider;
    Pruner m_pruner;
    DateProvider m_dateProvider;
    std::mutex m_stateLock;
    bool m_isCleanupRunning = false;
    SerialExecutor m_queue{QStringLiteral("gateway.autoDelete.queue")};   // last: drained first on destruction
};
