/*
 * Drives one upload run as a chain of coroutines on the GUI thread: each database call and the
 * token read go to a worker through runOnWorker, and isAbandoned() is checked again before any
 * event is emitted. run() awaits iterate() and then drops any conversions made ahead. iterate()
 * first recovers what an interrupted run left, then checks the token and loops: fetch candidates,
 * hand them to the execution with record() as its outcome callback, reconcile those left without
 * an outcome, and stop on cancellation, an empty fetch or a stop reason set on the scope. The seen
 * paths and per-path attempt counts live in the object across iterations, so a file is taken at
 * most once per run.
 */
#include "BrivelGateway/Upload/StoreUploadRun.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/GatewayDatabaseError.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupServicing.h"
#include "BrivelGateway/Upload/StoreUploadDetails.h"
#include "BrivelGateway/Upload/StoreUploadServices.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <algorithm>

using namespace StoreUpload;

StoreUploadRun::StoreUploadRun(std::shared_ptr<StoreUploadServices> services, RunScope scope, ExecutionConfig config)
    : m_services(std::move(services)), m_scope(std::move(scope)), m_config(std::move(config))
{
}

QCoro::Task<RunSummary> StoreUploadRun::run()
{
    RunSummary summary;   // assigned, not returned from the co_await: g++ 12 destroys such a result twice
    summary = co_await iterate();
    const QList<CandidateContext> nothingKept;   // named: g++ 12 destroys a temporary of a co_await twice
    co_await m_services->preparer().dropConversionsAhead(nothingKept);   // kept for an iteration that did not come
    co_return summary;
}

qint64 StoreUploadRun::filesLookedAhead() const
{
    // Only single mode with compression enabled reads past the iteration's own files; any other
    // configuration fetches exactly fetchLimit records.
    const bool convertsAhead = m_config.mode.value() == ExecutionMode::single && m_config.compressionEnabled;
    return convertsAhead ? StoreUploadExecution::conversionsAhead() : 0;
}

QCoro::Task<RunSummary> StoreUploadRun::iterate()
{
    // Set first, so even a run that ends at the token check reports its configuration.
    m_summary.executionDetails = m_config.logDetails();
    // Recovery comes before the token check, so the leftovers of an interrupted run go back to
    // waiting even when no token is stored.
    co_await recoverInProgressUploads();
    if (m_scope.isAbandoned())
        co_return m_summary;
    // A missing or refused token ends the run here, before the account is switched; the loop
    // checks again at each iteration because the stored token can change between them.
    if (!(co_await mayUpload()))
        co_return m_summary;
    co_await useUploadAccount();
    // The execution hands outcomes back through this as they arrive; record() writes them and
    // appends them to m_iterationOutcomes.
    const StoreUploadExecution::OutcomeRecorder recorder = [this](QList<CandidateOutcome> outcomes) {
        return record(std::move(outcomes));
    };
    while (!m_scope.cancellation.isCancelled()) {
        if (!(co_await mayUpload()))
            break;
        const QList<CandidateContext> contexts = co_await takeNextCandidates();
        if (contexts.isEmpty())
            break;
        // Cleared before execute(), so the success check and reconcile() below see only the
        // outcomes recorded during this iteration.
        m_iterationOutcomes.clear();
        const StoreUploadExecution::Result execution =
            co_await m_services->execution().execute(contexts, m_config, m_scope, recorder, m_upcoming);
        m_summary.selectedCandidates += execution.startedCandidates;
        // Candidates that got no outcome go back to waiting; the counts are added to the summary
        // before the abandonment check.
        const Reconciliation reconciliation = co_await reconcile(contexts, m_iterationOutcomes);
        m_summary.reconciledCandidates += reconciliation.unresolvedCandidates;
        m_summary.reconciledImages += reconciliation.resetImages;
        if (m_scope.isAbandoned())
            break;
        // A retention clean-up is requested only when at least one file synced in this iteration.
        const bool anySuccess = std::any_of(m_iterationOutcomes.cbegin(), m_iterationOutcomes.cend(),
                                            [](const CandidateOutcome& outcome) {
                                                return outcome.result == AttemptResult::success;
                                            });
        if (anySuccess)
            m_services->cleanup().requestCleanup(QStringLiteral("upload_success"), m_scope.runId);
        // Listeners are told only when upload states could have changed: an outcome was recorded
        // or images were reset.
        if (!m_iterationOutcomes.isEmpty() || reconciliation.resetImages > 0)
            m_services->recordsChanged();
        // Returns before the stop reason is read, so a run both cancelled and stopped reports only
        // wasCancelled.
        if (execution.cancelled) {
            m_summary.wasCancelled = true;
            co_return m_summary;
        }
        // The scope keeps the first stop reason set while requests ran; the run ends once this
        // iteration's outcomes are recorded.
        if (const std::optional<StopReason> reason = m_scope.stopReason()) {
            m_summary.stopReason = reason;
            // The remembered token makes later mayUpload() checks stop with tokenRefused instead
            // of sending the same token again.
            if (*reason == StopReason::authenticationRefused) {
                if (m_token)
                    m_services->refusedToken().remember(*m_token);
                m_services->authenticationRefused();
            }
            break;
        }
    }
    m_summary.wasCancelled = m_scope.cancellation.isCancelled();   // an abandoned run is cancelled too
    co_return m_summary;
}

QCoro::Task<> StoreUploadRun::recoverInProgressUploads()
{
    // The worker lambda captures plain pointers, so the services behind m_services have to stay
    // alive until it returns.
    DicomDB* database = &m_services->database();
    const StoreUploadCopyFolder* copies = &m_services->copyFolder();
    InProgressRecovery recovery;
    // No upload is under way: the copies in the folder are those of a run that never ended.
    const auto recover = [database, copies] {
        // A failure to remove the copies is logged and does not keep the database recovery from
        // running.
        try {
            copies->removeLeftoverCopies();
        } catch (const std::exception& error) {
            Log::error(error);
        }
        return database->recoverInProgressImages();
    };
    // If the worker throws, the failure is logged and the run goes on with the counts of a
    // default-constructed recovery.
    try {
        recovery = co_await runOnWorker(m_services->workers(), recover);
    } catch (const std::exception& error) {
        Log::error(error);
    }
    m_summary.recoveredInProgressImages = recovery.images;
    m_summary.recoveredInProgressSeries = recovery.series;
    m_summary.recoveredInProgressStudies = recovery.studies;
    // No event and no change notice when nothing was in progress.
    if (m_scope.isAbandoned() || recovery.images < 1)
        co_return;
    m_services->log().emitEvent(
        {.level = GatewayLogLevel::warning,
         .category = GatewayLogCategory::uploadQueue,
         .action = GatewayLogAction::uploadStateRecovered,
         .outcome = GatewayLogOutcome::completed,
         .correlationId = m_scope.runId,
         .details = mergedDetails(m_config.logDetails(),
                                  {{QStringLiteral("recovered_images"), QString::number(recovery.images)},
                                   {QStringLiteral("affected_series"), QString::number(recovery.series)},
                                   {QStringLiteral("affected_studies"), QString::number(recovery.studies)}})});
    m_services->recordsChanged();
}

QCoro::Task<std::optional<QString>> StoreUploadRun::readToken()
{
    // The provider is copied into a local before the await, so the worker runs that copy.
    const StoreUploadServices::TokenProvider read = m_services->token();
    try {
        // Any exception while reading becomes no token, which mayUpload() reports as a missing
        // token.
        co_return co_await runOnWorker(m_services->workers(), read);
    } catch (const std::exception& error) {
        Log::error(error);
        co_return std::nullopt;
    }
}

QCoro::Task<bool> StoreUploadRun::mayUpload()
{
    // Read again at every call, so a token replaced between iterations is used from the next
    // iteration on.
    m_token = co_await readToken();
    if (!m_token) {
        m_summary.missingToken = true;
        co_return false;
    }
    // missingToken and tokenRefused are separate outcomes: the first has no token at all, the
    // second holds one the cloud refused less than an hour ago.
    if (m_services->refusedToken().isRefused(*m_token)) {
        m_summary.stopReason = StopReason::tokenRefused;   // nothing is sent with it: no storm of refusals
        co_return false;
    }
    co_return true;
}

QCoro::Task<> StoreUploadRun::useUploadAccount()
{
    DicomDB* database = &m_services->database();
    // useUploadAccount() is only reached after mayUpload() returned true, so m_token holds a value
    // here.
    const QString token = m_token.value_or(QString());
    const auto use = [database, token] { database->useUploadAccount(token); };
    // A failure to switch accounts is only logged; the run goes on uploading.
    try {
        co_await runOnWorker(m_services->workers(), use);
    } catch (const std::exception& error) {
        Log::error(error);
    }
}

QCoro::Task<QList<CandidateContext>> StoreUploadRun::takeNextCandidates()
{
    if (m_scope.isAbandoned())
        co_return QList<CandidateContext>{};
    // Cleared before the fetch, so a fetch that fails leaves nothing upcoming for the execution.
    m_upcoming.clear();
    DicomDB* database = &m_services->database();
    const qint64 limit = m_config.fetchLimit;
    // Read in the same walk, which takes the oldest first: the files the next fetch will likely return.
    const qint64 looked = limit + filesLookedAhead();
    // A copy of the seen paths goes to the worker as the paths to skip.
    const QSet<QString> skip = m_seenStoragePaths;
    QList<PendingImageUpload> fetched;
    const auto fetch = [database, looked, skip] { return database->fetchPendingUploads(looked, skip); };
    try {
        fetched = co_await runOnWorker(m_services->workers(), fetch);
    } catch (const std::exception& error) {
        Log::error(error);   // a database that cannot be read ends the run as if nothing waited
    }
    if (m_scope.isAbandoned())
        co_return QList<CandidateContext>{};
    // Neither seen nor counted as an attempt: only converted ahead.
    QHash<QString, qint64> notCounted = m_attemptCounts;
    // Empty when the fetch returned limit records or fewer.
    const QList<PendingImageUpload> following = fetched.mid(limit);
    m_upcoming = makeCandidateContexts(following, notCounted);
    // Keeps only the iteration's own records; a shorter list stays as it is.
    fetched.resize(std::min<qsizetype>(fetched.size(), limit));
    // Removes files this run has already taken and marks the rest as taken, so a file comes at
    // most once per run even if the database returns it again.
    const QList<PendingImageUpload> taken = dropSeenCandidates(fetched, m_seenStoragePaths);
    const QList<CandidateContext> contexts = makeCandidateContexts(taken, m_attemptCounts);
    co_return contexts;
}

QCoro::Task<StoreUploadRun::Reconciliation> StoreUploadRun::reconcile(QList<CandidateContext> contexts,
                                                                      QList<CandidateOutcome> outcomes)
{
    QSet<QString> resolved;
    // Outcomes are matched to candidates by storage path, so any outcome for a path resolves that
    // file.
    for (const CandidateOutcome& outcome : outcomes)
        resolved.insert(outcome.context.candidate.storagePath);
    QList<qint64> unresolvedImages;
    qint64 unresolved = 0;
    for (const CandidateContext& context : contexts) {
        if (resolved.contains(context.candidate.storagePath))
            continue;
        ++unresolved;
        // Every image id of an unresolved file goes to the reset together; for example, 5
        // candidates with 3 outcomes give 2 unresolved files whose images are reset.
        unresolvedImages << context.candidate.imageObjectIDs;
    }
    // Nothing unresolved means no database trip and no event.
    if (unresolved == 0 || m_scope.isAbandoned())
        co_return Reconciliation{};

    DicomDB* database = &m_services->database();
    qint64 reset = 0;
    const auto reconcileImages = [database, unresolvedImages] {
        return database->reconcileUploadCandidates(unresolvedImages);
    };
    try {
        // If the reset throws, reset stays 0 while the unresolved count is still reported.
        reset = co_await runOnWorker(m_services->workers(), reconcileImages);
    } catch (const std::exception& error) {
        Log::error(error);
    }
    // The counts still return to iterate(), but no event is emitted.
    if (m_scope.isAbandoned())
        co_return Reconciliation{unresolved, reset};
    m_services->log().emitEvent(
        {.level = GatewayLogLevel::warning,
         .category = GatewayLogCategory::uploadQueue,
         .action = GatewayLogAction::uploadIterationReconciled,
         .outcome = GatewayLogOutcome::completed,
         .correlationId = m_scope.runId,
         .details = mergedDetails(m_config.logDetails(),
                                  {{QStringLiteral("selected_candidates"), QString::number(contexts.size())},
                                   {QStringLiteral("completed_outcomes"), QString::number(outcomes.size())},
                                   {QStringLiteral("unresolved_candidates"), QString::number(unresolved)},
                                   {QStringLiteral("reset_images"), QString::number(reset)}})});
    co_return Reconciliation{unresolved, reset};
}

QCoro::Task<> StoreUploadRun::record(QList<CandidateOutcome> outcomes)
{
    if (m_scope.isAbandoned() || outcomes.isEmpty())
        co_return;
    // One trip to the database for the outcomes of one reply; the events follow in outcome order.
    // Each outcome is saved on its own: one that cannot be saved counts no updated images and leaves
    // the others to be recorded.
    DicomDB* database = &m_services->database();
    QList<qint64> updatedCounts;
    // The outcomes are captured by value, so the worker reads its own list while this coroutine
    // keeps its own for the events.
    const auto write = [database, outcomes] {
        QList<qint64> updated;
        for (const CandidateOutcome& outcome : outcomes) {
            try {
                updated << recordOutcome(*database, outcome);
            } catch (const GatewayDatabaseError& error) {
                Log::error(error);   // the kind only; SQLite's own text may name records
                // The 0 keeps updated aligned with outcomes, so index i below matches outcome i.
                updated << 0;
            }
        }
        return updated;
    };
    try {
        // If the whole worker call throws, updatedCounts stays empty and value(i, 0) gives 0 for
        // every outcome.
        updatedCounts = co_await runOnWorker(m_services->workers(), write);
    } catch (const std::exception& error) {
        Log::error(error);
    }
    if (m_scope.isAbandoned())
        co_return;
    // Appended only when the run was not abandoned; iterate() reads this list for its success
    // check and for reconciliation.
    m_iterationOutcomes << outcomes;
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const CandidateOutcome& outcome = outcomes[i];
        const bool didSync = outcome.result == AttemptResult::success;
        switch (outcome.result) {
        case AttemptResult::success:
            ++m_summary.successfulUploads;
            break;
        case AttemptResult::failed:
            ++m_summary.failedUploads;
            break;
        case AttemptResult::missingFile:
            ++m_summary.missingFiles;
            break;
        }
        const PendingImageUpload& candidate = outcome.context.candidate;
        const qint64 updated = updatedCounts.value(i, 0);
        // A success whose write updated no image is still logged as a warning with outcome failed.
        const bool recorded = didSync && updated > 0;
        m_services->log().emitEvent(
            {.level = recorded ? GatewayLogLevel::info : GatewayLogLevel::warning,
             .category = GatewayLogCategory::send,
             .action = GatewayLogAction::uploadResultRecorded,
             .outcome = recorded ? GatewayLogOutcome::succeeded : GatewayLogOutcome::failed,
             .correlationId = m_scope.runId,
             .filePath = candidate.fileURL,
             .attempt = outcome.context.attempt,
             .details = mergedDetails(
                 outcome.details,
                 {{QStringLiteral("linked_images"), QString::number(candidate.imageObjectIDs.size())},
                  {QStringLiteral("did_sync"), didSync ? QStringLiteral("true") : QStringLiteral("false")},
                  {QStringLiteral("updated_images"), QString::number(updated)}})});
    }
}

// Refused-for-content outcomes go to markUploadRefused; every other outcome, a failure or a
// missing file included, is marked by whether it succeeded.
qint64 StoreUploadRun::recordOutcome(DicomDB& database, const CandidateOutcome& outcome)
{
    const PendingImageUpload& candidate = outcome.context.candidate;
    if (outcome.failure == FailureKind::refusedForContent)
        return recordRefusedForContent(database, outcome);
    return database.markUploadResults(candidate.imageObjectIDs, candidate.storagePath,
                                      outcome.result == AttemptResult::success);
}

qint64 StoreUploadRun::recordRefusedForContent(DicomDB& database, const CandidateOutcome& outcome)
{
    // A refusal of the file's content waits longer after each one, instead of coming again next run.
    const PendingImageUpload& candidate = outcome.context.candidate;
    return database.markUploadRefused(candidate.imageObjectIDs, candidate.storagePath);
}

QList<PendingImageUpload> StoreUploadRun::dropSeenCandidates(const QList<PendingImageUpload>& fetched,
                                                             QSet<QString>& seenStoragePaths)
{
    QList<PendingImageUpload> kept;
    for (const PendingImageUpload& candidate : fetched) {
        // Checked and inserted record by record, so of two records with one path only the first is
        // kept.
        if (seenStoragePaths.contains(candidate.storagePath))
            continue;
        seenStoragePaths.insert(candidate.storagePath);
        kept << candidate;
    }
    return kept;
}

QList<CandidateContext> StoreUploadRun::makeCandidateContexts(const QList<PendingImageUpload>& candidates,
                                                              QHash<QString, qint64>& attemptCounts)
{
    QList<CandidateContext> contexts;
    contexts.reserve(candidates.size());
    for (const PendingImageUpload& candidate : candidates) {
        // The attempt is the path's count so far in the given map plus one, and the map is
        // updated, so a path passed again in a later call gets the next number.
        const qint64 attempt = attemptCounts.value(candidate.storagePath, 0) + 1;
        attemptCounts.insert(candidate.storagePath, attempt);
        contexts << CandidateContext{candidate, attempt};
    }
    return contexts;
}
