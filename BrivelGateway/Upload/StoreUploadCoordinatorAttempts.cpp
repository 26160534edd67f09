// STOW attempts: one file per request, or the ready files of a chunk as one multipart request;
// their events, speed samples and per-instance results, and the hand-over to the terms check.
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Upload/StoreStowUploading.h"
#include "BrivelGateway/Upload/StoreUploadSpeedSampleThrottle.h"

#include <QFileInfo>
#include <QPointer>

using namespace StoreUpload;

namespace {

// Elapsed time as a double; a start 1.5 s ago gives 1.5.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a refused request still tells about its instances: only those its reply lists as stored were.
std::optional<BrvStowInstanceOutcomes> outcomesOfFailure(const std::exception_ptr& error)
{
    // Rethrows to tell the failure by type. A STOW report thrown as an error keeps its
    // per-instance outcomes, and an HTTP client error is read for the instances it still lists.
    // Anything else yields none, which callers turn into failed.
    try {
        std::rethrow_exception(error);
    } catch (const BrvStowResponse& report) {
        return report.instanceOutcomes();
    } catch (const BrvHttpClientError& refused) {
        return BrvStowInstanceOutcomes::ofRefusedReply(refused);
    } catch (...) {
        return std::nullopt;   // any other failure stored nothing
    }
}

} // namespace

// Success only when the reply stores every UID of the candidate. For UIDs A and B, a reply storing
// A and failing B makes B fail the check, so the result is failed. With no UIDs, success needs a
// reply that counts unlisted instances as stored and lists nothing itself.
AttemptResult StoreUploadCoordinator::resultOf(const PreparedCandidate& prepared,
                                               const BrvStowInstanceOutcomes& outcomes)
{
    // A local file may be deleted once it counts as stored, so only what the reply stored counts.
    const QSet<QString> uids = normalizedUIDs(prepared.sopInstanceUIDs);
    if (uids.isEmpty()) {
        const bool everythingStored = outcomes.unlistedAreStored && outcomes.storedSopInstanceUids.isEmpty() &&
                                      outcomes.failedSopInstanceUids.isEmpty();
        return everythingStored ? AttemptResult::success : AttemptResult::failed;
    }
    for (const QString& uid : uids) {
        if (outcomes.outcome(uid) != BrvStowInstanceOutcomes::Outcome::stored)
            return AttemptResult::failed;
    }
    return AttemptResult::success;
}

QCoro::Task<AttemptResult> StoreUploadCoordinator::uploadSingle(PreparedCandidate prepared, QString runId,
                                                                BrvCancellationToken cancellation)
{
    const CandidateContext& context = prepared.context;
    const QString stored = context.candidate.fileURL;
    // uploadURL is the converted copy or the stored file. If it is not a regular file now, the
    // missing event replaces the attempt and nothing is sent.
    if (!QFileInfo(prepared.uploadURL).isFile()) {
        writeFileMissing(context, runId, prepared.details);
        co_return AttemptResult::missingFile;
    }
    const std::optional<qint64> size = GatewayLogger::fileSizeBytes(prepared.uploadURL);
    const StoreLogEntry event{.level = GatewayLogLevel::info,
                              .category = GatewayLogCategory::send,
                              .action = GatewayLogAction::uploadAttemptStarted,
                              .outcome = GatewayLogOutcome::started,
                              .correlationId = runId,
                              .filePath = stored,
                              .fileSizeBytes = size,   // of the file sent; the stored file's when unreadable
                              .attempt = context.attempt,
                              .details = prepared.details};
    // Taken before the started event is written, so the duration covers the whole request.
    const auto startedAt = std::chrono::steady_clock::now();
    m_logEmitter.emitEvent(event);

    QPointer<StoreUploadCoordinator> self(this);
    // One throttle per attempt, shared by every copy of the progress callback, so this attempt's
    // samples are limited together.
    auto throttle = std::make_shared<SpeedSampleThrottle>();
    const BrvProgressCallback progress = [self, throttle, startedAt](qint64 sent, qint64) {
        if (self)
            self->handleUploadProgress(sent, *throttle, startedAt);
    };
    std::optional<BrvStowInstanceOutcomes> outcomes;
    std::exception_ptr error;
    try {
        // Any exception is captured instead of propagated, so the failed event and the terms check
        // always follow it.
        outcomes = co_await m_uploader->uploadFile(prepared.uploadURL, m_deviceId(), progress, cancellation);
    } catch (...) {
        error = std::current_exception();   // becomes the failed result, its event and the terms check
    }
    // If the coordinator is gone, no finished event is written and the attempt counts as failed.
    if (!self)
        co_return AttemptResult::failed;

    StoreLogEntry finished = event;
    if (!error) {
        finished.action = GatewayLogAction::uploadAttemptSucceeded;
        finished.outcome = GatewayLogOutcome::succeeded;
        m_logEmitter.emitEvent(finished);
        // The final throughput sample uses the size of the file sent; an unknown or zero size
        // records none.
        if (size && *size > 0)
            recordThroughput(*size, startedAt);
        // With no error the uploader returned outcomes, and the per-instance check still decides
        // success.
        co_return resultOf(prepared, *outcomes);
    }
    finished.level = GatewayLogLevel::error;
    finished.action = GatewayLogAction::uploadAttemptFailed;
    finished.outcome = GatewayLogOutcome::failed;
    finished.error = error;
    m_logEmitter.emitEvent(finished);
    // The terms check runs before the reply is read, with the stored path as its context.
    co_await handleTermsRequiredIfNeeded(error, runId, stored);
    const std::optional<BrvStowInstanceOutcomes> reported = outcomesOfFailure(error);
    // A refused reply still counts as success if it reports every UID as stored. Otherwise, or
    // when it tells nothing, the result is failed.
    co_return reported ? resultOf(prepared, *reported) : AttemptResult::failed;
}

// Prepares the candidates one after another, then sends the ready ones in one request. A candidate
// whose stored file is gone gets missingFile at once and is left out of the request. The outcomes
// list the missing ones first, then the sent ones in preparation order.
QCoro::Task<QList<CandidateOutcome>> StoreUploadCoordinator::uploadChunk(QList<CandidateContext> contexts,
                                                                         QString runId, ExecutionConfig config,
                                                                         BrvCancellationToken cancellation)
{
    QPointer<StoreUploadCoordinator> self(this);
    const QMap<QString, QString> chunkDetails{
        {QStringLiteral("chunk_candidate_count"), QString::number(contexts.size())}};
    QList<CandidateOutcome> outcomes;
    QList<PreparedCandidate> ready;
    for (const CandidateContext& context : contexts) {
        const CandidatePreparationResult preparation =
            co_await prepareCandidate(context, config, runId, candidateDetails(context.candidate, config));
        // Stops if the coordinator went away during a preparation, returning only what was decided
        // so far.
        if (!self)
            co_return outcomes;
        if (preparation.isMissingFile())
            outcomes << CandidateOutcome{context, AttemptResult::missingFile,
                                         merged(preparation.details, chunkDetails)};
        else
            ready << *preparation.ready;
    }
    // Nothing was prepared, so there is nothing to send or remove.
    if (ready.isEmpty())
        co_return outcomes;
    outcomes << co_await uploadBatch(ready, runId, config, chunkDetails, cancellation);
    // Copies are removed after the reply, whatever its result, unless the coordinator is gone.
    if (self)
        co_await removeConvertedFiles(ready);
    co_return outcomes;
}

QCoro::Task<QList<CandidateOutcome>> StoreUploadCoordinator::uploadBatch(QList<PreparedCandidate> prepared,
                                                                         QString runId, ExecutionConfig config,
                                                                         QMap<QString, QString> chunkDetails,
                                                                         BrvCancellationToken cancellation)
{
    QList<CandidateOutcome> outcomes;
    if (prepared.isEmpty())
        co_return outcomes;
    // An unreadable file's size counts as zero: files of 10 and 20 bytes plus an unreadable one
    // give 30.
    QStringList files;
    qint64 total = 0;
    for (const PreparedCandidate& candidate : prepared) {
        files << candidate.uploadURL;
        total += GatewayLogger::fileSizeBytes(candidate.uploadURL).value_or(0);
    }
    // The event names only the first candidate's stored file; the number of candidates is in
    // chunkDetails.
    const QString firstStored = prepared.first().context.candidate.fileURL;
    // A total of zero leaves the size out. There is no attempt number, since the request spans
    // several candidates.
    const StoreLogEntry event{.level = GatewayLogLevel::info,
                              .category = GatewayLogCategory::send,
                              .action = GatewayLogAction::uploadAttemptStarted,
                              .outcome = GatewayLogOutcome::started,
                              .correlationId = runId,
                              .filePath = firstStored,
                              .fileSizeBytes = total > 0 ? std::optional(total) : std::nullopt,
                              .details = merged(config.logDetails(), chunkDetails)};
    const auto startedAt = std::chrono::steady_clock::now();
    m_logEmitter.emitEvent(event);

    QPointer<StoreUploadCoordinator> self(this);
    auto throttle = std::make_shared<SpeedSampleThrottle>();
    const BrvProgressCallback progress = [self, throttle, startedAt](qint64 sent, qint64) {
        if (self)
            self->handleUploadProgress(sent, *throttle, startedAt);
    };
    std::optional<BrvStowInstanceOutcomes> replied;
    std::exception_ptr error;
    try {
        replied = co_await m_uploader->uploadFiles(files, m_deviceId(), progress, cancellation);
    } catch (...) {
        error = std::current_exception();   // becomes the failed results, their event and the terms check
    }
    // As in uploadSingle, but the empty list is returned, so no candidate gets an outcome.
    if (!self)
        co_return outcomes;

    StoreLogEntry finished = event;
    if (!error) {
        finished.action = GatewayLogAction::uploadAttemptSucceeded;
        finished.outcome = GatewayLogOutcome::succeeded;
        m_logEmitter.emitEvent(finished);
        if (total > 0)
            recordThroughput(total, startedAt);
    } else {
        finished.level = GatewayLogLevel::error;
        finished.action = GatewayLogAction::uploadAttemptFailed;
        finished.outcome = GatewayLogOutcome::failed;
        finished.error = error;
        m_logEmitter.emitEvent(finished);
        co_await handleTermsRequiredIfNeeded(error, runId, firstStored);
        // On failure the reply is whatever the refusal still reports; it stays empty when nothing
        // is reported.
        replied = outcomesOfFailure(error);
    }
    // Every candidate is judged against the same reply by its own UIDs, so one request can give
    // some successes and some failures.
    for (const PreparedCandidate& candidate : prepared) {
        const AttemptResult result = replied ? resultOf(candidate, *replied) : AttemptResult::failed;
        outcomes << CandidateOutcome{candidate.context, result, merged(candidate.details, chunkDetails)};
    }
    co_return outcomes;
}

void StoreUploadCoordinator::handleUploadProgress(qint64 bytesSent, SpeedSampleThrottle& throttle,
                                                  std::chrono::steady_clock::time_point startedAt)
{
    // The throttle is fed seconds on the steady clock, the same scale on every call.
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (!throttle.shouldEmit(now))
        return;
    const double seconds = secondsSince(startedAt);
    // Zero bytes or no elapsed time make no usable sample.
    if (bytesSent < 1 || seconds <= 0)
        return;
    // Not waited for: a sample is only a hint for the dashboard.
    QPointer<GatewayAppState> state(&m_appState);
    // Queued to the app state's thread. If the app state is gone before the call runs, the sample
    // is dropped.
    QMetaObject::invokeMethod(
        &m_appState,
        [state, bytesSent, seconds] {
            if (state)
                state->recordUploadThroughput(bytesSent, seconds);
        },
        Qt::QueuedConnection);
}

void StoreUploadCoordinator::recordThroughput(qint64 bytes, std::chrono::steady_clock::time_point startedAt)
{
    // The final sample of an attempt is recorded directly, unlike the throttled progress samples.
    m_appState.recordUploadThroughput(bytes, secondsSince(startedAt));
}
