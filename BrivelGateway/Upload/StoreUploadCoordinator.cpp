// The coordinator's queue rules: one run at a time, and any number of requests during a run
// folded into exactly one more run after it.
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/Log/GatewayLogError.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Upload/StoreStowUploader.h"
#include "KorDCMCore/DicomConverterWrapper.h"
#include "KorUtils/Log.h"

#include <QPointer>
#include <QThread>
#include <QUuid>

#include <algorithm>

using namespace StoreUpload;

namespace {

template <typename T>
T& orShared(T* given)
{
    return given ? *given : T::shared();
}

} // namespace

StoreUploadCoordinator::StoreUploadCoordinator(StoreLogEmitter& logEmitter,
                                               GatewayAutoDeleteCleanupServicing& autoDeleteCleanupService,
                                               QObject* parent)
    : StoreUploadCoordinator(logEmitter, autoDeleteCleanupService, Collaborators(), parent)
{
}

StoreUploadCoordinator::StoreUploadCoordinator(StoreLogEmitter& logEmitter,
                                               GatewayAutoDeleteCleanupServicing& autoDeleteCleanupService,
                                               Collaborators collaborators, QObject* parent)
    : QObject(parent),
      m_logEmitter(logEmitter),
      m_autoDeleteCleanupService(autoDeleteCleanupService),
      m_database(orShared(collaborators.database)),
      m_appState(orShared(collaborators.appState)),
      m_notifications(orShared(collaborators.notifications)),
      m_uploader(collaborators.uploader ? std::move(collaborators.uploader) : std::make_shared<StoreStowUploader>()),
      m_termsAPI(collaborators.termsAPI ? std::move(collaborators.termsAPI)
                                        : [] { return std::make_unique<BrvBrivelCloudTermsAPI>(); }),
      m_token(collaborators.token ? std::move(collaborators.token) : [] { return NetworkSettings::token(); }),
      m_executionConfig(collaborators.executionConfig ? std::move(collaborators.executionConfig)
                                                      : [] { return ExecutionConfig::current(); }),
      m_deviceId(collaborators.deviceId ? std::move(collaborators.deviceId)
                                        : [] { return Settings::shared().deviceId(); }),
      m_converter(collaborators.converter ? std::move(collaborators.converter)
                                          : DicomConverterWrapper::convertToJPEGLossless)
{
    // Enough threads for the conversions of every upload that may run at once on most machines;
    // the database serialises its own calls.
    m_workerPool.setMaxThreadCount(std::max(QThread::idealThreadCount(), 4));
}

StoreUploadCoordinator::~StoreUploadCoordinator()
{
    m_runCancellation.cancel();
}

void StoreUploadCoordinator::requestUpload(QString reason)
{
    QMap<QString, QString> details = m_executionConfig().logDetails();
    details.insert(QStringLiteral("trigger"), reason);
    m_logEmitter.emitEvent({.level = GatewayLogLevel::info,
                            .category = GatewayLogCategory::uploadQueue,
                            .action = GatewayLogAction::uploadRunRequested,
                            .outcome = GatewayLogOutcome::queued,
                            .details = details});
    // The GUI thread's event queue is the coordination queue: requests are decided there in order,
    // and dropped with the coordinator.
    QMetaObject::invokeMethod(
        this, [this, reason] { startOrRequeue(reason); }, Qt::QueuedConnection);
}

void StoreUploadCoordinator::startOrRequeue(const QString& reason)
{
    const ExecutionConfig config = m_executionConfig();   // read again: this is the one a run uses
    QMap<QString, QString> details = config.logDetails();
    details.insert(QStringLiteral("trigger"), reason);
    if (m_uploadInProgress) {
        m_uploadRequestedWhileRunning = true;
        details.insert(QStringLiteral("reason"), QStringLiteral("run_already_in_progress"));
        m_logEmitter.emitEvent({.level = GatewayLogLevel::info,
                                .category = GatewayLogCategory::uploadQueue,
                                .action = GatewayLogAction::uploadRunRequeued,
                                .outcome = GatewayLogOutcome::queued,
                                .details = details});
        return;
    }
    const QString runId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_logEmitter.emitEvent({.level = GatewayLogLevel::info,
                            .category = GatewayLogCategory::uploadQueue,
                            .action = GatewayLogAction::uploadRunStarted,
                            .outcome = GatewayLogOutcome::started,
                            .correlationId = runId,
                            .details = details});
    m_uploadInProgress = true;   // set before the run begins, so a request behind this one is requeued
    m_runCancellation = BrvCancellationToken();
    executeRun(runId, config, m_runCancellation);
}

QCoro::Task<> StoreUploadCoordinator::executeRun(QString runId, ExecutionConfig config,
                                                 BrvCancellationToken cancellation)
{
    QPointer<StoreUploadCoordinator> self(this);
    RunSummary summary;
    try {
        summary = co_await run(runId, config, cancellation);
    } catch (const std::exception& error) {
        // run() handles its own failures; this only keeps an unforeseen one from vanishing.
        Log::error(error);
        summary.executionDetails = config.logDetails();
        summary.wasCancelled = cancellation.isCancelled();
    } catch (...) {
        Log::error(QStringLiteral("An upload run ended with an exception of no known type"));
        summary.executionDetails = config.logDetails();
        summary.wasCancelled = cancellation.isCancelled();
    }
    if (self)
        finishRun(runId, summary);
}

void StoreUploadCoordinator::finishRun(QString runId, RunSummary summary)
{
    QMetaObject::invokeMethod(
        this,
        [this, runId, summary] {
            m_uploadInProgress = false;
            m_logEmitter.emitEvent({.level = GatewayLogLevel::info,
                                    .category = GatewayLogCategory::uploadQueue,
                                    .action = GatewayLogAction::uploadRunFinished,
                                    .outcome = GatewayLogOutcome::completed,
                                    .correlationId = runId,
                                    .details = summary.logDetails()});
            emit runFinished(runId, summary);
            if (m_uploadRequestedWhileRunning) {
                m_uploadRequestedWhileRunning = false;
                requestUpload(deferredReason);
            }
        },
        Qt::QueuedConnection);
}
