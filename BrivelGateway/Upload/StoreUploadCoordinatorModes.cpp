// The execution modes: how the candidates of one iteration are started, worked and collected.
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Concurrency/TaskGroup.h"
#include "KorUtils/Log.h"

#include <QPointer>

using namespace StoreUpload;

namespace {

// Waits for the children left after a stop; the token ends their work early, and what they still
// deliver is not collected.
template <typename T>
QCoro::Task<> drain(TaskGroup<T>& group)
{
    // Collects children until the group is empty. A child that throws is logged and the loop goes
    // on, so every remaining child has finished when the caller builds its result.
    while (group.count() > 0) {
        try {
            co_await group.next();
        } catch (const std::exception& error) {
            Log::error(error);
        }
    }
}

} // namespace

// Builds the per-candidate log details from the execution config's details plus linked_images, the
// count of image IDs the candidate covers; for example, a file linked to 3 images adds
// linked_images = "3". The same map is passed to the selection event and to preparation.
QMap<QString, QString> StoreUploadCoordinator::candidateDetails(const PendingImageUpload& candidate,
                                                                const ExecutionConfig& config)
{
    QMap<QString, QString> details = config.logDetails();
    details.insert(QStringLiteral("linked_images"), QString::number(candidate.imageObjectIDs.size()));
    return details;
}

// Logs the selection event before marking, so the event precedes any database change for the
// candidate; both runSingleMode and the two parallel modes call this before the candidate's
// preparation begins.
QCoro::Task<> StoreUploadCoordinator::startCandidate(CandidateContext context, QString runId,
                                                     QMap<QString, QString> details)
{
    m_logEmitter.emitEvent({.level = GatewayLogLevel::info,
                            .category = GatewayLogCategory::send,
                            .action = GatewayLogAction::uploadCandidateSelected,
                            .outcome = GatewayLogOutcome::started,
                            .correlationId = runId,
                            .filePath = context.candidate.fileURL,
                            .attempt = context.attempt,
                            .details = details});
    // The lambda holds only a database pointer and a copy of the image IDs, so the worker touches
    // no other coordinator state.
    DicomDB* database = &m_database;
    const QList<qint64> images = context.candidate.imageObjectIDs;
    const auto mark = [database, images] { database->markImagesInProgress(images); };
    try {
        // A failure to mark is only logged; the caller still goes on to prepare and upload the
        // candidate.
        co_await runOnWorker(m_workerPool, mark);
    } catch (const std::exception& error) {
        Log::error(error);
    }
}

// Works the contexts one at a time, in list order: select and mark, prepare, upload, then remove
// any converted copy. Each outcome is appended in the same order.
QCoro::Task<StoreUploadCoordinator::ModeResult> StoreUploadCoordinator::runSingleMode(QList<CandidateContext> contexts,
                                                                                      QString runId,
                                                                                      ExecutionConfig config,
                                                                                      BrvCancellationToken cancellation)
{
    // self turns null if the coordinator is destroyed while this coroutine is suspended, so every
    // resume checks it before touching members again.
    QPointer<StoreUploadCoordinator> self(this);
    ModeResult result;
    for (const CandidateContext& context : contexts) {
        // A stop is seen here only between candidates, although uploadSingle also gets the token.
        // Contexts skipped here get no outcome and are left for reconciliation to reset.
        if (!self || cancellation.isCancelled()) {
            result.cancelled = true;
            co_return result;
        }
        // Counted before any work, so a candidate whose work is cut short by a destroyed
        // coordinator still counts as started.
        ++result.startedCandidates;
        const QMap<QString, QString> details = candidateDetails(context.candidate, config);
        co_await startCandidate(context, runId, details);
        if (!self)
            continue;   // counted as cancelled at the head of the loop
        const CandidatePreparationResult preparation = co_await prepareCandidate(context, config, runId, details);
        if (!self)
            continue;
        // A missing file becomes an outcome without any upload attempt and carries the details
        // preparation produced, including any fallback keys.
        if (preparation.isMissingFile()) {
            result.outcomes << CandidateOutcome{context, AttemptResult::missingFile, preparation.details};
            continue;
        }
        const AttemptResult attempt = co_await uploadSingle(*preparation.ready, runId, cancellation);
        if (!self)
            continue;
        result.outcomes << CandidateOutcome{context, attempt, preparation.ready->details};
        // The converted copy, if any, is removed only after the upload has finished and its
        // outcome has been stored.
        co_await removeConvertedFile(*preparation.ready);
    }
    co_return result;
}

// Prepares and uploads one candidate inside a parallel-file child; selection and marking were
// already done by the caller. Returns nullopt, and so no outcome, when stopped before starting or
// when the coordinator is gone.
QCoro::Task<std::optional<CandidateOutcome>> StoreUploadCoordinator::processCandidate(CandidateContext context,
                                                                                      QString runId,
                                                                                      ExecutionConfig config,
                                                                                      QMap<QString, QString> details,
                                                                                      BrvCancellationToken cancellation)
{
    QPointer<StoreUploadCoordinator> self(this);
    // A child that begins after a stop does no work, and its candidate then counts as unresolved
    // in reconciliation.
    if (cancellation.isCancelled())
        co_return std::nullopt;
    const CandidatePreparationResult preparation = co_await prepareCandidate(context, config, runId, details);
    if (!self)
        co_return std::nullopt;
    if (preparation.isMissingFile())
        co_return CandidateOutcome{context, AttemptResult::missingFile, preparation.details};
    const AttemptResult attempt = co_await uploadSingle(*preparation.ready, runId, cancellation);
    if (!self)
        co_return std::nullopt;
    co_await removeConvertedFile(*preparation.ready);
    co_return CandidateOutcome{context, attempt, preparation.ready->details};
}

// Keeps up to maxConcurrent children running, each handling one context; each collected outcome
// makes room for the next context. For example, 5 contexts with maxConcurrent 2 start 0 and 1; as
// each finishes, 2, 3 and 4 follow, until cursor reaches 5 and the group empties.
QCoro::Task<StoreUploadCoordinator::ModeResult> StoreUploadCoordinator::runParallelFileMode(
    QList<CandidateContext> contexts, QString runId, ExecutionConfig config, BrvCancellationToken cancellation)
{
    QPointer<StoreUploadCoordinator> self(this);
    ModeResult result;
    TaskGroup<std::optional<CandidateOutcome>> group;
    // Index of the next context to start; only startNext advances it.
    qsizetype cursor = 0;
    // Starts the next context as a child; the candidate is selected and marked before its work begins.
    const auto startNext = [&]() -> QCoro::Task<> {
        // The lambda captures locals by reference; this stays valid because every call is awaited
        // inside this coroutine.
        const CandidateContext context = contexts[cursor++];
        ++result.startedCandidates;
        const QMap<QString, QString> details = candidateDetails(context.candidate, config);
        co_await startCandidate(context, runId, details);
        // If the coordinator vanished while marking, no child is added, but the candidate has
        // already been counted as started.
        if (self)
            group.add(processCandidate(context, runId, config, details, cancellation));
    };

    // For example, maxConcurrent 4 with 3 contexts starts 3 children; a maxConcurrent of 0 starts
    // none, so the mode returns no outcomes.
    const qsizetype initial = std::min<qsizetype>(config.maxConcurrent, contexts.size());
    for (qsizetype i = 0; i < initial && self; ++i)
        co_await startNext();
    // Each pass collects one finished child and, unless stopped, starts one replacement, so the
    // number running never grows past initial.
    while (self && group.count() > 0) {
        std::optional<CandidateOutcome> outcome;
        try {
            outcome = *co_await group.next();
        } catch (const std::exception& error) {
            Log::error(error);   // a child never throws; nothing to record for it
        }
        if (!self)
            break;
        // A nullopt from a child that was stopped adds no outcome.
        if (outcome)
            result.outcomes << *outcome;
        // After a stop no further child starts; the ones still running are awaited by drain, but
        // their outcomes are dropped.
        if (cancellation.isCancelled())
            break;
        if (cursor < contexts.size())
            co_await startNext();
    }
    // On a normal end the group is already empty, and drain returns at once.
    co_await drain(group);
    // Reported as cancelled whenever the token is set at this point, even if every context had
    // already delivered an outcome.
    result.cancelled = !self || cancellation.isCancelled();
    co_return result;
}

// Works like the file mode, but each child uploads a whole chunk through processChunk. Every
// candidate of a chunk is counted and marked before its child is added, and maxConcurrent limits
// chunks, not candidates. For example, maxConcurrent 2 with batchSize 10 can have 20 candidates in
// flight.
QCoro::Task<StoreUploadCoordinator::ModeResult> StoreUploadCoordinator::runParallelBatchMode(
    QList<QList<CandidateContext>> chunks, QString runId, ExecutionConfig config, BrvCancellationToken cancellation)
{
    QPointer<StoreUploadCoordinator> self(this);
    ModeResult result;
    TaskGroup<QList<CandidateOutcome>> group;
    qsizetype cursor = 0;
    const auto startNext = [&]() -> QCoro::Task<> {
        // cursor advances even for an empty chunk, which returns without adding a child.
        const QList<CandidateContext> chunk = chunks[cursor++];
        if (chunk.isEmpty())
            co_return;
        // If the coordinator disappears partway through, the rest of the chunk is neither counted
        // nor marked, and no child is added.
        for (const CandidateContext& context : chunk) {
            ++result.startedCandidates;
            co_await startCandidate(context, runId, candidateDetails(context.candidate, config));
            if (!self)
                co_return;
        }
        group.add(processChunk(chunk, runId, config, cancellation));
    };

    const qsizetype initial = std::min<qsizetype>(config.maxConcurrent, chunks.size());
    for (qsizetype i = 0; i < initial && self; ++i)
        co_await startNext();
    while (self && group.count() > 0) {
        QList<CandidateOutcome> outcomes;
        try {
            outcomes = *co_await group.next();
        } catch (const std::exception& error) {
            Log::error(error);
        }
        if (!self)
            break;
        // A child that threw leaves outcomes empty, so all candidates of that chunk end up
        // unresolved.
        result.outcomes << outcomes;
        if (cancellation.isCancelled())
            break;
        // An empty chunk starts no child, so keep going until one does or none is left.
        const qsizetype before = group.count();
        while (cursor < chunks.size() && group.count() == before && self)
            co_await startNext();
    }
    co_await drain(group);
    result.cancelled = !self || cancellation.isCancelled();
    co_return result;
}

// Returns no outcomes when stopped before starting; otherwise it returns whatever uploadChunk
// reports for the chunk.
QCoro::Task<QList<CandidateOutcome>> StoreUploadCoordinator::processChunk(QList<CandidateContext> chunk, QString runId,
                                                                          ExecutionConfig config,
                                                                          BrvCancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return QList<CandidateOutcome>{};
    co_return co_await uploadChunk(chunk, runId, config, cancellation);
}
