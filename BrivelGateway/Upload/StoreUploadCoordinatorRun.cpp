// One upload run: recovery, then iterations of fetch, execution, reconciliation and recording
// until nothing new waits.
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupServicing.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QPointer>

using namespace StoreUpload;

// Keys in over replace the same keys in details. The map is taken by value, so the caller's map is
// unchanged; for example, {a:1, b:2} merged with {b:3} gives {a:1, b:3}.
QMap<QString, QString> StoreUploadCoordinator::merged(QMap<QString, QString> details,
                                                      const QMap<QString, QString>& over)
{
    details.insert(over);
    return details;
}

// Recovers stale in-progress marks and then requires a token. Each iteration then fetches pending
// uploads not seen in this run, works them in the configured mode, resets candidates left without
// an outcome, records results, logs one event per outcome, and refreshes the dashboard. The loop
// ends when nothing new is fetched, the token is gone, a stop is requested, or the coordinator is
// destroyed.
QCoro::Task<RunSummary> StoreUploadCoordinator::run(QString runId, ExecutionConfig config,
                                                    BrvCancellationToken cancellation)
{
    QPointer<StoreUploadCoordinator> self(this);
    RunSummary summary;
    summary.executionDetails = config.logDetails();

    // Recovery runs before the token check, so stale marks are reset even when no token is
    // available.
    const InProgressRecovery recovery = co_await recoverInProgressUploads(runId, config);
    summary.recoveredInProgressImages = recovery.images;
    summary.recoveredInProgressSeries = recovery.series;
    summary.recoveredInProgressStudies = recovery.studies;
    if (!self)
        co_return summary;

    if (!(co_await readToken())) {
        summary.missingToken = true;
        co_return summary;
    }

    // seenStoragePaths holds every storage path kept so far in this run. attemptCounts holds how
    // many contexts have been made for each path.
    QSet<QString> seenStoragePaths;
    QHash<QString, qint64> attemptCounts;
    DicomDB* database = &m_database;
    while (true) {
        if (!self || cancellation.isCancelled())
            break;
        // The token is read again on every iteration, so one that disappears mid-run stops the run
        // before the next fetch.
        if (!(co_await readToken())) {
            summary.missingToken = true;
            break;
        }
        if (!self)
            break;
        const qint64 limit = config.fetchLimit;
        // The worker gets a copy of the set, while dropSeenCandidates updates the original on this
        // thread.
        const QSet<QString> skip = seenStoragePaths;
        QList<PendingImageUpload> fetched;
        const auto fetch = [database, limit, skip] { return database->fetchPendingUploads(limit, skip); };
        try {
            fetched = co_await runOnWorker(m_workerPool, fetch);
        } catch (const std::exception& error) {
            Log::error(error);   // the database reports no errors; a fault here ends the run as if nothing waited
        }
        if (!self)
            break;
        const QList<PendingImageUpload> kept = dropSeenCandidates(fetched, seenStoragePaths);
        // The run also ends here when the fetch threw, because fetched stays empty.
        if (kept.isEmpty())
            break;
        const QList<CandidateContext> contexts = makeCandidateContexts(kept, attemptCounts);

        ModeResult execution;
        switch (config.mode.value()) {
        case ExecutionMode::single:
            execution = co_await runSingleMode(contexts, runId, config, cancellation);
            break;
        case ExecutionMode::parallelFile:
            execution = co_await runParallelFileMode(contexts, runId, config, cancellation);
            break;
        case ExecutionMode::parallelBatch:
            // A batchSize below 1 gives no chunks, so nothing starts and every context is reset by
            // reconciliation.
            execution =
                co_await runParallelBatchMode(chunkContexts(contexts, config.batchSize), runId, config, cancellation);
            break;
        }
        if (!self)
            break;
        summary.selectedCandidates += execution.startedCandidates;

        // Reconciliation comes before recording, and it resets only the images of contexts that
        // have no outcome.
        const Reconciliation reconciliation = co_await reconcileIteration(contexts, execution.outcomes, runId, config);
        if (!self)
            break;
        summary.reconciledCandidates += reconciliation.unresolvedCandidates;
        summary.reconciledImages += reconciliation.resetImages;

        // One trip to the database for the whole iteration; the events follow in outcome order.
        const QList<CandidateOutcome> outcomes = execution.outcomes;
        QList<qint64> updatedCounts;
        // Makes one worker call for all outcomes and returns one count per outcome, in outcome
        // order, so updatedCounts[i] matches outcomes[i].
        const auto record = [database, outcomes] {
            QList<qint64> updated;
            for (const CandidateOutcome& outcome : outcomes) {
                const PendingImageUpload& candidate = outcome.context.candidate;
                updated << database->markUploadResults(candidate.imageObjectIDs, candidate.storagePath,
                                                       outcome.result == AttemptResult::success);
            }
            return updated;
        };
        try {
            updatedCounts = co_await runOnWorker(m_workerPool, record);
        } catch (const std::exception& error) {
            // On failure updatedCounts stays empty; value(i, 0) then gives 0, and every event
            // below is logged as failed.
            Log::error(error);
        }
        if (!self)
            break;
        qint64 successes = 0;
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            const CandidateOutcome& outcome = outcomes[i];
            const bool didSync = outcome.result == AttemptResult::success;
            switch (outcome.result) {
            case AttemptResult::success:
                ++summary.successfulUploads;
                ++successes;
                break;
            case AttemptResult::failed:
                ++summary.failedUploads;
                break;
            case AttemptResult::missingFile:
                ++summary.missingFiles;
                break;
            }
            const PendingImageUpload& candidate = outcome.context.candidate;
            const qint64 updated = updatedCounts.value(i, 0);
            // A success counts as recorded only if at least one image was updated; for example, a
            // success with 0 updated images is logged as a failed warning. Failures and missing
            // files are always warnings.
            const bool recorded = didSync && updated > 0;
            m_logEmitter.emitEvent(
                {.level = recorded ? GatewayLogLevel::info : GatewayLogLevel::warning,
                 .category = GatewayLogCategory::send,
                 .action = GatewayLogAction::uploadResultRecorded,
                 .outcome = recorded ? GatewayLogOutcome::succeeded : GatewayLogOutcome::failed,
                 .correlationId = runId,
                 .filePath = candidate.fileURL,
                 .attempt = outcome.context.attempt,
                 .details =
                     merged(outcome.details,
                            {{QStringLiteral("linked_images"), QString::number(candidate.imageObjectIDs.size())},
                             {QStringLiteral("did_sync"), didSync ? QStringLiteral("true") : QStringLiteral("false")},
                             {QStringLiteral("updated_images"), QString::number(updated)}})});
        }
        // Cleanup is requested at most once per iteration, and only after at least one success.
        if (successes > 0)
            m_autoDeleteCleanupService.requestCleanup(QStringLiteral("upload_success"), runId);
        // The dashboard is refreshed only when this iteration recorded outcomes or reset images.
        if (!execution.outcomes.isEmpty() || reconciliation.resetImages > 0) {
            co_await refreshDashboard();
            if (!self)
                break;
        }
        // A stopped execution ends the run only after its results are recorded, and no further
        // fetch is made.
        if (execution.cancelled) {
            summary.wasCancelled = true;
            co_return summary;
        }
    }
    summary.wasCancelled = !self || cancellation.isCancelled();
    co_return summary;
}

// Resets images left marked in progress and returns the counts. The event and the dashboard
// refresh happen only when at least one image was recovered.
QCoro::Task<InProgressRecovery> StoreUploadCoordinator::recoverInProgressUploads(QString runId, ExecutionConfig config)
{
    QPointer<StoreUploadCoordinator> self(this);
    DicomDB* database = &m_database;
    InProgressRecovery recovery;
    try {
        recovery = co_await runOnWorker(m_workerPool, [database] { return database->recoverInProgressImages(); });
    } catch (const std::exception& error) {
        Log::error(error);
    }
    // A worker fault leaves the counts at zero, so nothing is logged or refreshed.
    if (!self || recovery.images < 1)
        co_return recovery;
    m_logEmitter.emitEvent(
        {.level = GatewayLogLevel::warning,
         .category = GatewayLogCategory::uploadQueue,
         .action = GatewayLogAction::uploadStateRecovered,
         .outcome = GatewayLogOutcome::completed,
         .correlationId = runId,
         .details =
             merged(config.logDetails(), {{QStringLiteral("recovered_images"), QString::number(recovery.images)},
                                          {QStringLiteral("affected_series"), QString::number(recovery.series)},
                                          {QStringLiteral("affected_studies"), QString::number(recovery.studies)}})});
    co_await refreshDashboard();
    co_return recovery;
}

// Keeps the first candidate for each storage path, both across iterations and within one fetch,
// and adds every kept path to the set.
QList<PendingImageUpload> StoreUploadCoordinator::dropSeenCandidates(const QList<PendingImageUpload>& fetched,
                                                                     QSet<QString>& seenStoragePaths)
{
    QList<PendingImageUpload> kept;
    for (const PendingImageUpload& candidate : fetched) {
        if (seenStoragePaths.contains(candidate.storagePath))
            continue;
        seenStoragePaths.insert(candidate.storagePath);
        kept << candidate;
    }
    return kept;
}

// Each context's attempt is the earlier count for its path plus one; for example, a path already
// counted once gets attempt 2.
QList<CandidateContext> StoreUploadCoordinator::makeCandidateContexts(const QList<PendingImageUpload>& candidates,
                                                                      QHash<QString, qint64>& attemptCounts)
{
    QList<CandidateContext> contexts;
    contexts.reserve(candidates.size());
    for (const PendingImageUpload& candidate : candidates) {
        const qint64 attempt = attemptCounts.value(candidate.storagePath, 0) + 1;
        attemptCounts.insert(candidate.storagePath, attempt);
        contexts << CandidateContext{candidate, attempt};
    }
    return contexts;
}

// Cuts the contexts into consecutive chunks. For example, 7 contexts with batchSize 3 step start
// through 0, 3 and 6, giving chunks of 3, 3 and 1; with batchSize 10 they give a single chunk of
// 7.
QList<QList<CandidateContext>> StoreUploadCoordinator::chunkContexts(const QList<CandidateContext>& contexts,
                                                                     qint64 batchSize)
{
    QList<QList<CandidateContext>> chunks;
    if (batchSize < 1)
        return chunks;
    for (qsizetype start = 0; start < contexts.size(); start += std::min<qint64>(batchSize, contexts.size()))
        chunks << contexts.mid(start, std::min<qint64>(batchSize, contexts.size() - start));
    return chunks;
}

QCoro::Task<StoreUploadCoordinator::Reconciliation> StoreUploadCoordinator::reconcileIteration(
    QList<CandidateContext> contexts, QList<CandidateOutcome> outcomes, QString runId, ExecutionConfig config)
{
    if (contexts.isEmpty())
        co_return Reconciliation{};
    // A context counts as resolved when any outcome has its storage path.
    QSet<QString> resolved;
    for (const CandidateOutcome& outcome : outcomes)
        resolved.insert(outcome.context.candidate.storagePath);
    QList<qint64> unresolvedImages;
    qint64 unresolved = 0;
    for (const CandidateContext& context : contexts) {
        if (resolved.contains(context.candidate.storagePath))
            continue;
        ++unresolved;
        unresolvedImages << context.candidate.imageObjectIDs;
    }
    if (unresolved == 0)
        co_return Reconciliation{};

    QPointer<StoreUploadCoordinator> self(this);
    DicomDB* database = &m_database;
    qint64 reset = 0;
    // Resets the images of all unresolved candidates in one call; reset is the count the database
    // returns.
    const auto reconcile = [database, unresolvedImages] {
        return database->reconcileUploadCandidates(unresolvedImages);
    };
    try {
        reset = co_await runOnWorker(m_workerPool, reconcile);
    } catch (const std::exception& error) {
        Log::error(error);
    }
    // When the coordinator is gone, the counts are returned without logging.
    if (!self)
        co_return Reconciliation{unresolved, reset};
    m_logEmitter.emitEvent(
        {.level = GatewayLogLevel::warning,
         .category = GatewayLogCategory::uploadQueue,
         .action = GatewayLogAction::uploadIterationReconciled,
         .outcome = GatewayLogOutcome::completed,
         .correlationId = runId,
         .details =
             merged(config.logDetails(), {{QStringLiteral("selected_candidates"), QString::number(contexts.size())},
                                          {QStringLiteral("completed_outcomes"), QString::number(outcomes.size())},
                                          {QStringLiteral("unresolved_candidates"), QString::number(unresolved)},
                                          {QStringLiteral("reset_images"), QString::number(reset)}})});
    co_return Reconciliation{unresolved, reset};
}

// Reads the token on the worker pool; a fault is logged and treated like a missing token.
QCoro::Task<std::optional<QString>> StoreUploadCoordinator::readToken()
{
    const TokenProvider read = m_token;
    try {
        co_return co_await runOnWorker(m_workerPool, read);
    } catch (const std::exception& error) {
        Log::error(error);
        co_return std::nullopt;
    }
}

// Refreshes the counts first, then rebuilds the transfer series; the second step is skipped if the
// app state was destroyed during the first.
QCoro::Task<> StoreUploadCoordinator::refreshDashboard()
{
    QPointer<GatewayAppState> state(&m_appState);
    co_await state->refreshCounts();
    if (state)
        co_await state->rebuildTransferSeries();
}
