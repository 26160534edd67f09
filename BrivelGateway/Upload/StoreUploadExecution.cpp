/*
 * Runs one iteration of uploads in the mode the configuration chooses: single works the candidates
 * one after another while converting the next files ahead, parallelFile keeps a TaskGroup of one
 * child per file, and parallelBatch keeps a TaskGroup of chunk children that each send one
 * request. Each candidate first passes through beginCandidate, which emits its selection event and
 * saves its in-progress mark on a worker thread. It is then prepared by
 * StoreUploadCandidatePreparer and sent by StoreUploadStowAttempts. Its outcome reaches the
 * recorder only after the mark has finished. The RunScope is shared by every child of the run: its
 * cancellation, stop, abandonment and answered state decide whether more work starts and how many
 * children run at once.
 */
#include "BrivelGateway/Upload/StoreUploadExecution.h"

#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Upload/StoreUploadCandidatePreparer.h"
#include "BrivelGateway/Upload/StoreUploadDetails.h"
#include "BrivelGateway/Upload/StoreUploadStowAttempts.h"
#include "KorUtils/Concurrency/TaskGroup.h"
#include "KorUtils/Log.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>

using namespace StoreUpload;

namespace {

// Waits for the children left after a stop; the token ends their work early, and what they still
// deliver is not collected.
template <typename T>
QCoro::Task<> drain(TaskGroup<T>& group)
{
    // Each next() yields one finished child, so the loop awaits them one by one until none is
    // left. A child's std::exception is logged so that it does not keep the others from being
    // awaited.
    while (group.count() > 0) {
        try {
            co_await group.next();
        } catch (const std::exception& error) {
            Log::error(error);
        }
    }
}

// An empty std::function or an empty list skips the call, so a recorder is never handed an empty
// batch.
QCoro::Task<> recordOutcomes(const StoreUploadExecution::OutcomeRecorder& record, QList<CandidateOutcome> outcomes)
{
    if (record && !outcomes.isEmpty())
        co_await record(std::move(outcomes));
}

// No candidate starts once the run is cancelled or stopped.
bool startsNoMore(const RunScope& scope)
{
    return scope.cancellation.isCancelled() || scope.isStopped();
}

} // namespace

// Only references are held, and the coroutines use these members again after suspending. All five
// objects must therefore outlive this one and every task it returns.
StoreUploadExecution::StoreUploadExecution(DicomDB& database, QThreadPool& workers, StoreLogEmitter& log,
                                           StoreUploadCandidatePreparer& preparer, StoreUploadStowAttempts& attempts)
    : m_database(database), m_workers(workers), m_log(log), m_preparer(preparer), m_attempts(attempts)
{
}

QCoro::Task<StoreUploadExecution::Result> StoreUploadExecution::execute(QList<CandidateContext> contexts,
                                                                        ExecutionConfig config, RunScope scope,
                                                                        OutcomeRecorder record,
                                                                        QList<CandidateContext> upcoming)
{
    Result result;   // assigned, not returned from the co_await: g++ 12 destroys such a result twice
    // Only the batch mode gets chunks, and only the single mode gets upcoming, because it is the
    // only mode that converts ahead.
    switch (config.mode.value()) {
    case ExecutionMode::single:
        result = co_await runSingleMode(contexts, config, scope, record, upcoming);
        break;
    case ExecutionMode::parallelFile:
        result = co_await runParallelFileMode(contexts, config, scope, record);
        break;
    case ExecutionMode::parallelBatch:
        result = co_await runParallelBatchMode(chunkContexts(contexts, config.batchSize), config, scope, record);
        break;
    }
    co_return result;
}

QList<QList<CandidateContext>> StoreUploadExecution::chunkContexts(const QList<CandidateContext>& contexts,
                                                                   qint64 batchSize)
{
    QList<QList<CandidateContext>> chunks;
    // Without this guard, a size of 0 would make the step min(batchSize, size) equal 0, and a
    // negative size would make it negative, so start would never reach the end.
    if (batchSize < 1)
        return chunks;
    // With 5 contexts and batchSize 2: start 0 takes 2, start 2 takes min(2, 3) = 2, start 4 takes
    // min(2, 1) = 1, and start 6 ends the loop, giving chunks of 2, 2 and 1.
    for (qsizetype start = 0; start < contexts.size(); start += std::min<qint64>(batchSize, contexts.size()))
        chunks << contexts.mid(start, std::min<qint64>(batchSize, contexts.size() - start));
    return chunks;
}

QCoro::Task<> StoreUploadExecution::startCandidate(CandidateContext context, RunScope scope,
                                                   QMap<QString, QString> details)
{
    // The mark is awaited before returning, so in the parallel modes a child is added only after
    // its images are marked.
    QFuture<void> marking = beginCandidate(context, scope, details);
    co_await marking;
}

QFuture<void> StoreUploadExecution::beginCandidate(const CandidateContext& context, const RunScope& scope,
                                                   const QMap<QString, QString>& details)
{
    // An abandoned run gets neither an event nor a mark; the ready future lets awaiting callers go
    // on at once.
    if (scope.isAbandoned())
        return QtFuture::makeReadyFuture();   // nothing starts once the run is abandoned
    m_log.emitEvent({.level = GatewayLogLevel::info,
                     .category = GatewayLogCategory::send,
                     .action = GatewayLogAction::uploadCandidateSelected,
                     .outcome = GatewayLogOutcome::started,
                     .correlationId = scope.runId,
                     .filePath = context.candidate.fileURL,
                     .attempt = context.attempt,
                     .details = details});
    // The lambda holds a pointer and its own list of IDs rather than the context, so the worker
    // thread does not need the caller's arguments.
    DicomDB* database = &m_database;
    const QList<qint64> images = context.candidate.imageObjectIDs;
    // A std::exception from marking is logged and swallowed, so awaiting the returned future does
    // not rethrow it.
    return QtConcurrent::run(&m_workers, [database, images] {
        try {
            database->markImagesInProgress(images);
        } catch (const std::exception& error) {
            Log::error(error);
        }
    });
}

QCoro::Task<StoreUploadExecution::Result> StoreUploadExecution::runSingleMode(QList<CandidateContext> contexts,
                                                                              ExecutionConfig config, RunScope scope,
                                                                              OutcomeRecorder record,
                                                                              QList<CandidateContext> upcoming)
{
    Result result;
    // The files after this iteration's, so that the next iteration's first file is not converted
    // while it waits.
    const QList<CandidateContext> following = contexts + upcoming;
    // Both checks run before each candidate: a cancellation sets result.cancelled, while a stop
    // only ends the loop.
    for (qsizetype index = 0; index < contexts.size(); ++index) {
        const CandidateContext& context = contexts[index];
        if (scope.cancellation.isCancelled()) {
            result.cancelled = true;
            break;
        }
        if (scope.isStopped())
            break;
        // The next files are converted while this one is prepared and sent, one request at a time.
        m_preparer.convertAhead(following.mid(index + 1, conversionsAhead()), config);
        // Through following.mid: with 3 contexts, 5 upcoming and 2 ahead, index 0 converts
        // contexts 1 and 2, and index 2 converts upcoming 0 and 1, ready for the next iteration.
        ++result.startedCandidates;
        const QMap<QString, QString> details = candidateDetails(context.candidate, config);
        // Prepared and sent while its mark is saved; its result is recorded after the mark.
        const QFuture<void> marking = beginCandidate(context, scope, details);
        const std::optional<CandidateOutcome> outcome =
            co_await processCandidate(context, config, scope, details, record, marking);
        if (outcome)
            result.outcomes << *outcome;
    }
    QList<CandidateContext> kept;   // named: g++ 12 destroys a temporary of a co_await twice
    // The upcoming files are handed over as ones to keep only while the run goes on; after a
    // cancellation, stop or abandonment, the list handed over stays empty.
    if (!result.cancelled && !startsNoMore(scope) && !scope.isAbandoned())
        kept = upcoming;
    co_await m_preparer.dropConversionsAhead(kept);
    co_return result;
}

// Half the ideal thread count, held between 1 and 4: 8 threads give 4, 2 give 1, 1 gives 0 raised
// to 1, and 16 give 8 capped at 4.
qsizetype StoreUploadExecution::conversionsAhead()
{
    // Half the processors: the other half is left to receiving and to the database.
    return std::clamp<qsizetype>(QThread::idealThreadCount() / 2, 1, 4);
}

QCoro::Task<std::optional<CandidateOutcome>> StoreUploadExecution::processCandidate(CandidateContext context,
                                                                                    ExecutionConfig config,
                                                                                    RunScope scope,
                                                                                    QMap<QString, QString> details,
                                                                                    OutcomeRecorder record,
                                                                                    QFuture<void> marking)
{
    // This decides at the end whether the copy's deletion is awaited here or left running.
    const bool singleMode = config.mode.value() == ExecutionMode::single;
    if (startsNoMore(scope)) {
        co_await marking;   // the run's reconciliation resets what was marked: after the mark
        co_return std::nullopt;
    }
    // The preparation either reports the file as missing or carries a ready candidate for sending.
    const CandidatePreparationResult preparation = co_await m_preparer.prepare(context, config, scope, details);
    std::optional<CandidateOutcome> outcome;
    // A missing file becomes an outcome without any request, keeping the preparation's details.
    if (preparation.isMissingFile())
        outcome = CandidateOutcome{context, AttemptResult::missingFile, preparation.details};
    else
        outcome = co_await m_attempts.uploadSingle(*preparation.ready, scope);
    // The mark is awaited even when no outcome came, so it has finished before the method returns.
    co_await marking;
    if (outcome) {
        const QList<CandidateOutcome> arrived{*outcome};   // named: g++ 12 fails on a braced list in a co_await
        co_await recordOutcomes(record, arrived);
    }
    // The single mode's next turn does not wait for the deletion; the mode waits for all at its end.
    if (preparation.ready && singleMode)
        m_preparer.removeConvertedFileLater(*preparation.ready);
    else if (preparation.ready)
        co_await m_preparer.removeConvertedFile(*preparation.ready);
    co_return outcome;
}

QCoro::Task<StoreUploadExecution::Result> StoreUploadExecution::runParallelFileMode(QList<CandidateContext> contexts,
                                                                                    ExecutionConfig config,
                                                                                    RunScope scope,
                                                                                    OutcomeRecorder record)
{
    Result result;
    // The children are processCandidate tasks; cursor is the index of the next context to start.
    TaskGroup<std::optional<CandidateOutcome>> group;
    qsizetype cursor = 0;
    // Starts the next context as a child; the candidate is selected and marked before its work begins.
    const auto startNext = [&]() -> QCoro::Task<> {
        // The callers check cursor against contexts.size() before each call, so the index is in
        // range.
        const CandidateContext context = contexts[cursor++];
        ++result.startedCandidates;
        const QMap<QString, QString> details = candidateDetails(context.candidate, config);
        co_await startCandidate(context, scope, details);
        group.add(processCandidate(context, config, scope, details, record, QtFuture::makeReadyFuture()));
    };

    // Until the cloud has answered this run, one request goes alone (see RunScope).
    const auto places = [&] { return scope.hasBeenAnswered() ? config.maxConcurrent : 1; };
    // Before any answer, places() is 1, so only one child starts; with maxConcurrent 3, later
    // refills fill up to 3 places.
    while (cursor < contexts.size() && group.count() < places() && !scope.isAbandoned())
        co_await startNext();
    // Each finished child frees one place, which the inner loop refills while contexts remain.
    while (group.count() > 0) {
        std::optional<CandidateOutcome> outcome;
        try {
            outcome = *co_await group.next();
        } catch (const std::exception& error) {
            Log::error(error);   // a child never throws; nothing to record for it
        }
        if (outcome)
            result.outcomes << *outcome;
        // After a cancellation the remaining children are left to drain, and what they deliver is
        // not collected.
        if (scope.cancellation.isCancelled())
            break;
        // A child that finishes while the run is not stopped counts as an answer, which lifts
        // places() from 1 to maxConcurrent.
        if (!scope.isStopped())
            scope.markAnswered();
        while (cursor < contexts.size() && group.count() < places() && !scope.isStopped())
            co_await startNext();
    }
    // The group is empty after a normal end, so only a break leaves children here to wait for.
    co_await drain(group);
    // The flag is read from the scope at the end, so a cancellation during the last child also
    // shows.
    result.cancelled = scope.cancellation.isCancelled();
    co_return result;
}

QCoro::Task<StoreUploadExecution::Result> StoreUploadExecution::runParallelBatchMode(
    QList<QList<CandidateContext>> chunks, ExecutionConfig config, RunScope scope, OutcomeRecorder record)
{
    Result result;
    TaskGroup<QList<CandidateOutcome>> group;
    qsizetype cursor = 0;
    const auto startNext = [&]() -> QCoro::Task<> {
        const QList<CandidateContext> chunk = chunks[cursor++];
        // An empty chunk adds no child, so the count stays below places() and the calling loop
        // moves on to the next chunk.
        if (chunk.isEmpty())
            co_return;
        // Each candidate of the chunk is selected and marked in turn before the chunk's child is
        // added.
        for (const CandidateContext& context : chunk) {
            ++result.startedCandidates;
            co_await startCandidate(context, scope, candidateDetails(context.candidate, config));
        }
        group.add(processChunk(chunk, config, scope, record));
    };

    // Until the cloud has answered this run, one batch goes alone (see RunScope). An empty chunk
    // starts nothing, so keep going until the places are taken or no chunk is left.
    const auto places = [&] { return scope.hasBeenAnswered() ? config.maxConcurrent : 1; };
    while (cursor < chunks.size() && group.count() < places() && !scope.isAbandoned())
        co_await startNext();
    while (group.count() > 0) {
        QList<CandidateOutcome> outcomes;
        try {
            outcomes = *co_await group.next();
        } catch (const std::exception& error) {
            Log::error(error);
        }
        // A failed child leaves outcomes empty, so nothing is appended for it.
        result.outcomes << outcomes;
        if (scope.cancellation.isCancelled())
            break;
        if (!scope.isStopped())
            scope.markAnswered();
        while (cursor < chunks.size() && group.count() < places() && !scope.isStopped())
            co_await startNext();
    }
    co_await drain(group);
    result.cancelled = scope.cancellation.isCancelled();
    co_return result;
}

QCoro::Task<QList<CandidateOutcome>> StoreUploadExecution::processChunk(QList<CandidateContext> chunk,
                                                                        ExecutionConfig config, RunScope scope,
                                                                        OutcomeRecorder record)
{
    // The check runs when the child begins, which may be after the run stopped while it waited.
    if (startsNoMore(scope))
        co_return QList<CandidateOutcome>{};
    QList<CandidateOutcome> outcomes = co_await uploadChunk(chunk, config, scope);
    // The whole chunk's outcomes are handed to the recorder together, after its single request.
    co_await recordOutcomes(record, outcomes);
    co_return outcomes;
}

QCoro::Task<QList<CandidateOutcome>> StoreUploadExecution::uploadChunk(QList<CandidateContext> contexts,
                                                                       ExecutionConfig config, RunScope scope)
{
    // The count covers every candidate of the chunk, missing files included.
    const QMap<QString, QString> chunkDetails{
        {QStringLiteral("chunk_candidate_count"), QString::number(contexts.size())}};
    QList<CandidateOutcome> outcomes;
    QList<PreparedCandidate> ready;
    for (const CandidateContext& context : contexts) {
        const CandidatePreparationResult preparation =
            co_await m_preparer.prepare(context, config, scope, candidateDetails(context.candidate, config));
        // When the run is abandoned during preparation, only the missing-file outcomes gathered so
        // far are returned, with no request sent and no copies removed here.
        if (scope.isAbandoned())
            co_return outcomes;
        if (preparation.isMissingFile())
            outcomes << CandidateOutcome{context, AttemptResult::missingFile,
                                         mergedDetails(preparation.details, chunkDetails)};
        else
            ready << *preparation.ready;
    }
    // When every file was missing, no request is sent.
    if (ready.isEmpty())
        co_return outcomes;
    // The batch's outcomes follow the missing ones in the returned list.
    outcomes << co_await m_attempts.uploadBatch(ready, scope, config, chunkDetails);
    // The copies are removed only after the request has ended.
    co_await m_preparer.removeConvertedFiles(ready);
    co_return outcomes;
}
