/*
 * Decides upload requests on the coordinator's thread and drives one run at a time. requestUpload
 * writes a request event and posts startOrRequeue, which either marks one more run as owed or
 * starts a StoreUploadRun under a new run id and scope. executeRun awaits the run, asks a worker
 * how long the refusal delay has left, and posts finishRun. finishRun clears the in-progress flag,
 * writes the finished event, informs the resume schedule and issues the owed request. The
 * in-progress and owed flags are touched only in these posted steps, and the services are shared
 * with each run through a shared pointer.
 */
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Upload/StoreUploadRun.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QPointer>
#include <QUuid>

using namespace StoreUpload;

namespace {

// Builds the three output callbacks the services call. Each forwards to the matching signal
// through a guarded pointer, so once the coordinator is destroyed a call does nothing.
StoreUploadServices::Outputs outputsOf(StoreUploadCoordinator* coordinator)
{
    // The services may outlive the coordinator in a run it abandoned.
    QPointer<StoreUploadCoordinator> target(coordinator);
    return {.uploadThroughput =
                [target](qint64 bytes, double seconds) {
                    if (target)
                        emit target->uploadThroughput(bytes, seconds);
                },
            .recordsChanged =
                [target] {
                    if (target)
                        emit target->recordsChanged();
                },
            .authenticationRefused =
                [target] {
                    if (target)
                        emit target->authenticationRefused();
                }};
}

} // namespace

// Delegates with default-constructed collaborators.
StoreUploadCoordinator::StoreUploadCoordinator(StoreLogEmitter& logEmitter,
                                               GatewayAutoDeleteCleanupServicing& autoDeleteCleanupService,
                                               QObject* parent)
    : StoreUploadCoordinator(logEmitter, autoDeleteCleanupService, Collaborators(), parent)
{
}

// The resume schedule is given a callback into requestUpload, so a delay it times out becomes an
// ordinary request with its own reason, decided like any other.
StoreUploadCoordinator::StoreUploadCoordinator(StoreLogEmitter& logEmitter,
                                               GatewayAutoDeleteCleanupServicing& autoDeleteCleanupService,
                                               Collaborators collaborators, QObject* parent)
    : QObject(parent),
      m_logEmitter(logEmitter),
      m_resume(collaborators.resumeDelays, collaborators.timers, [this](const QString& reason) { requestUpload(reason); })
{
    // Each run is handed this shared pointer (see startOrRequeue), so the services stay alive as
    // long as any run holding them.
    m_services = std::make_shared<StoreUploadServices>(logEmitter, autoDeleteCleanupService, std::move(collaborators),
                                                       outputsOf(this));
}

StoreUploadCoordinator::~StoreUploadCoordinator()
{
    if (m_runScope)
        m_runScope->abandon();   // the run starts no more work
    // The work already on the workers uses the database and the converter, which may go with this
    // coordinator's owner.
    m_services->workers().waitForDone();
}

void StoreUploadCoordinator::requestUpload(QString reason)
{
    // The request event carries the current configuration's details plus the trigger. The
    // configuration is read again when the request is decided and may differ by then.
    QMap<QString, QString> details = m_services->executionConfig().logDetails();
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
    const ExecutionConfig config = m_services->executionConfig();   // read again: this is the one a run uses
    QMap<QString, QString> details = config.logDetails();
    details.insert(QStringLiteral("trigger"), reason);
    // While a run is going, a request only sets a flag: any number of requests during one run,
    // three for example, leave a single owed run, which finishRun starts.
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
    // A fresh identifier per run, as an upper-case UUID without braces. It is the correlation id
    // of this run's started and finished events.
    const QString runId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_logEmitter.emitEvent({.level = GatewayLogLevel::info,
                            .category = GatewayLogCategory::uploadQueue,
                            .action = GatewayLogAction::uploadRunStarted,
                            .outcome = GatewayLogOutcome::started,
                            .correlationId = runId,
                            .details = details});
    m_uploadInProgress = true;   // set before the run begins, so a request behind this one is requeued
    m_resume.runStarted();
    // Replaces the previous run's scope; the destructor abandons whichever scope is stored here.
    m_runScope = RunScope{runId};
    // The returned task is not kept; the run goes on by itself and ends in executeRun's own
    // checks.
    executeRun(std::make_shared<StoreUploadRun>(m_services, *m_runScope, config));
}

QCoro::Task<> StoreUploadCoordinator::executeRun(std::shared_ptr<StoreUploadRun> run)
{
    // The coroutine may resume after the coordinator is destroyed, so self is checked after each
    // co_await before any member is touched. The scope copy below is what tells an abandoned run.
    QPointer<StoreUploadCoordinator> self(this);
    const RunScope scope = run->scope();
    RunSummary summary;
    try {
        summary = co_await run->run();
    } catch (const std::exception& error) {
        // A run handles its own failures; this only keeps an unforeseen one from vanishing.
        Log::error(error);
        // With the run's summary lost, the finished event still gets the configuration's details
        // and whether the run was cancelled; all else stays at RunSummary's defaults.
        summary.executionDetails = run->config().logDetails();
        summary.wasCancelled = scope.cancellation.isCancelled();
    } catch (...) {
        Log::error(QStringLiteral("An upload run ended with an exception of no known type"));
        summary.executionDetails = run->config().logDetails();
        summary.wasCancelled = scope.cancellation.isCancelled();
    }
    // An abandoned run or a destroyed coordinator writes no finished event and starts no owed run.
    if (!self || scope.isAbandoned())
        co_return;
    const std::optional<std::chrono::milliseconds> untilDue = co_await untilRefusalDelayEnds();
    // Checked again, because the worker query was another suspension.
    if (self && !scope.isAbandoned())
        finishRun(scope.runId, summary, untilDue);
}

QCoro::Task<std::optional<std::chrono::milliseconds>> StoreUploadCoordinator::untilRefusalDelayEnds()
{
    // The lambda captures the database by pointer and not this, so it touches nothing of the
    // coordinator on the worker.
    DicomDB* database = &m_services->database();
    try {
        co_return co_await runOnWorker(m_services->workers(), [database] { return database->untilRefusalDelayEnds(); });
    } catch (const std::exception& error) {
        Log::error(error);   // no wait is known: the next request takes the refused files up
        co_return std::nullopt;
    }
}

void StoreUploadCoordinator::finishRun(QString runId, RunSummary summary,
                                       std::optional<std::chrono::milliseconds> untilRefusalDelayEnds)
{
    // Posted rather than run inline, so the flag reset, the event and the owed request happen in
    // their own turn of the coordinator's event loop, in order with queued requests.
    QMetaObject::invokeMethod(
        this,
        [this, runId, summary, untilRefusalDelayEnds] {
            // Cleared before requestUpload below, so the owed request starts a run instead of
            // being requeued again.
            m_uploadInProgress = false;
            m_logEmitter.emitEvent({.level = GatewayLogLevel::info,
                                    .category = GatewayLogCategory::uploadQueue,
                                    .action = GatewayLogAction::uploadRunFinished,
                                    .outcome = GatewayLogOutcome::completed,
                                    .correlationId = runId,
                                    .details = summary.logDetails()});
            emit runFinished(runId, summary);
            // Before the owed run starts: it ends a refusal's wait, not an outage's timetable.
            m_resume.runFinished(summary, untilRefusalDelayEnds);
            if (m_uploadRequestedWhileRunning) {
                m_uploadRequestedWhileRunning = false;
                // The owed run's trigger is deferredReason. The reasons of the requests it stands
                // for appear only in their requeued events.
                requestUpload(deferredReason);
            }
        },
        Qt::QueuedConnection);
}
