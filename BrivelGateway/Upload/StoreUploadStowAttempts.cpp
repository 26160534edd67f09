/*
 * Sends prepared candidates through the STOW uploader, either one file per request or a chunk as
 * one request, and turns each reply into per-candidate outcomes. Both entry points go through
 * attempt. It writes the started and finished events, posts throttled speed samples to the GUI
 * thread, asks the terms check about a failure and stops the run scope when the failure carries a
 * stop reason. outcomeOf then maps the reply: none when nothing was sent or the failure leaves
 * files waiting, success when the reply stored every normalised instance UID, and otherwise a
 * failure kind with its reasons.
 */
#include "BrivelGateway/Upload/StoreUploadStowAttempts.h"

#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Upload/StoreStowUploading.h"
#include "BrivelGateway/Upload/StoreUploadCandidatePreparer.h"
#include "BrivelGateway/Upload/StoreUploadDetails.h"
#include "BrivelGateway/Upload/StoreUploadSpeedSampleThrottle.h"
#include "BrivelGateway/Upload/StoreUploadTermsCheck.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>
#include <utility>

using namespace StoreUpload;

namespace {

// Elapsed steady-clock time since start, in fractional seconds.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

StoreUploadStowAttempts::StoreUploadStowAttempts(StoreLogEmitter& log, std::shared_ptr<StoreStowUploading> uploader,
                                                 DeviceIdProvider deviceId, StoreUploadTermsCheck& terms,
                                                 ThroughputSink throughput)
    : m_log(log),
      m_uploader(std::move(uploader)),
      m_deviceId(std::move(deviceId)),
      m_terms(terms),
      m_throughput(std::move(throughput))
{
}

AttemptResult StoreUploadStowAttempts::resultOf(const PreparedCandidate& prepared,
                                                const BrvStowInstanceOutcomes& outcomes)
{
    // A local file may be deleted once it counts as stored, so only what the reply stored counts.
    const QSet<QString> uids = StoreUploadCandidatePreparer::normalizedUIDs(prepared.sopInstanceUIDs);
    // A file with no known instances counts as stored only if the reply treats unlisted instances
    // as stored and names none. For example, a reply that stores one named UID still fails this
    // file, since nothing ties that UID to it.
    if (uids.isEmpty()) {
        const bool everythingStored = outcomes.unlistedAreStored && outcomes.storedSopInstanceUids.isEmpty() &&
                                      outcomes.failedSopInstanceUids.isEmpty();
        return everythingStored ? AttemptResult::success : AttemptResult::failed;
    }
    // Any instance that is not reported as stored fails the whole file, whether it was refused or
    // just left out.
    for (const QString& uid : uids) {
        if (outcomes.outcome(uid) != BrvStowInstanceOutcomes::Outcome::stored)
            return AttemptResult::failed;
    }
    return AttemptResult::success;
}

QCoro::Task<std::optional<CandidateOutcome>> StoreUploadStowAttempts::uploadSingle(PreparedCandidate prepared,
                                                                                 RunScope scope)
{
    if (scope.isAbandoned())
        co_return std::nullopt;   // a step resumed after the run was abandoned sends nothing
    const CandidateContext& context = prepared.context;
    // The upload path may point at a converted copy that has been removed since preparation. A
    // missing file is logged and reported without any request.
    if (!QFileInfo(prepared.uploadURL).isFile()) {
        m_log.emitEvent(StoreUploadCandidatePreparer::fileMissingEvent(context, scope.runId, prepared.details));
        co_return CandidateOutcome{context, AttemptResult::missingFile, prepared.details};
    }
    const std::optional<qint64> size = GatewayLogger::fileSizeBytes(prepared.uploadURL);
    const StoreLogEntry started{.level = GatewayLogLevel::info,
                                .category = GatewayLogCategory::send,
                                .action = GatewayLogAction::uploadAttemptStarted,
                                .outcome = GatewayLogOutcome::started,
                                .correlationId = scope.runId,
                                .filePath = context.candidate.fileURL,
                                .fileSizeBytes = size,   // of the file sent; the stored file's when unreadable
                                .attempt = context.attempt,
                                .details = prepared.details};
    const QStringList files{prepared.uploadURL};
    // An unreadable size passes zero bytes, which suppresses the final throughput sample in
    // attempt.
    const Reply reply = co_await attempt(files, false, started, size.value_or(0), scope, prepared.body);
    // outcomeOf may give none, leaving the file waiting for a later run.
    co_return outcomeOf(prepared, reply, prepared.details);
}

QCoro::Task<QList<CandidateOutcome>> StoreUploadStowAttempts::uploadBatch(QList<PreparedCandidate> prepared,
                                                                          RunScope scope, ExecutionConfig config,
                                                                          QMap<QString, QString> chunkDetails)
{
    QList<CandidateOutcome> outcomes;
    // An empty chunk or an abandoned run sends nothing and returns no outcomes.
    if (prepared.isEmpty() || scope.isAbandoned())
        co_return outcomes;
    QStringList files;
    qint64 total = 0;
    for (const PreparedCandidate& candidate : prepared) {
        files << candidate.uploadURL;
        // Unreadable sizes add zero. If the total stays zero, the event logs no size and no final
        // speed sample is sent.
        total += GatewayLogger::fileSizeBytes(candidate.uploadURL).value_or(0);
    }
    const StoreLogEntry started{.level = GatewayLogLevel::info,
                                .category = GatewayLogCategory::send,
                                .action = GatewayLogAction::uploadAttemptStarted,
                                .outcome = GatewayLogOutcome::started,
                                .correlationId = scope.runId,
                                .filePath = prepared.first().context.candidate.fileURL,
                                .fileSizeBytes = total > 0 ? std::optional(total) : std::nullopt,
                                .details = mergedDetails(config.logDetails(), chunkDetails)};
    // Sent as one multipart request built from the files, without a prebuilt body.
    const Reply reply = co_await attempt(files, true, started, total, scope);
    // Every candidate is judged against the same reply. Candidates that stay waiting are dropped,
    // so the list may be shorter than prepared but keeps its order.
    for (const PreparedCandidate& candidate : prepared) {
        if (std::optional<CandidateOutcome> outcome =
                outcomeOf(candidate, reply, mergedDetails(candidate.details, chunkDetails)))
            outcomes << *outcome;
    }
    co_return outcomes;
}

std::optional<CandidateOutcome> StoreUploadStowAttempts::outcomeOf(const PreparedCandidate& prepared,
                                                                   const Reply& reply,
                                                                   const QMap<QString, QString>& details)
{
    // If no request went out, or the failure leaves files waiting, there is no outcome and the
    // file is tried again later.
    if (!reply.sent || (reply.failure && reply.failure->leavesFilesWaiting()))
        return std::nullopt;
    CandidateOutcome outcome{prepared.context, resultOf(prepared, reply.instances), details};
    // A success carries no failure kind, reason or error code.
    if (outcome.result == AttemptResult::success)
        return outcome;
    // Refused for its own instances, or for what failed the whole request; an instance the reply
    // only left out beside others it refused was not confirmed.
    bool refused = false;
    QStringList reasons;
    for (const QString& uid : StoreUploadCandidatePreparer::normalizedUIDs(prepared.sopInstanceUIDs)) {
        // Only instances the reply explicitly failed count as refused; stored and unlisted ones
        // are skipped here.
        if (reply.instances.outcome(uid) != BrvStowInstanceOutcomes::Outcome::failed)
            continue;
        refused = true;
        // Each reason code is kept once. The sort is textual, so reasons 9, 10 and 9 join as
        // "10,9".
        if (const auto reason = reply.instances.failureReasons.constFind(uid);
            reason != reply.instances.failureReasons.constEnd() && !reasons.contains(QString::number(*reason)))
            reasons << QString::number(*reason);
    }
    // A refusal of the file's own instances wins. Otherwise a request-wide failure with no
    // per-instance failures keeps its own kind. Otherwise, for example when this file's instances
    // were left out while others failed, the kind is notConfirmed.
    const FailureKind kind = refused ? FailureKind::refusedForContent
                             : reply.failure && reply.instances.failedSopInstanceUids.isEmpty()
                                 ? reply.failure->kind
                                 : FailureKind::notConfirmed;
    outcome.failure = kind;
    outcome.details.insert(QStringLiteral("failure_kind"), kind.rawValue());
    if (!reasons.isEmpty()) {
        reasons.sort();
        outcome.details.insert(QStringLiteral("failure_reason"), reasons.join(QLatin1Char(',')));
    }
    // The cloud's error code is added whichever kind was chosen above.
    if (reply.failure && reply.failure->cloudErrorCode)
        outcome.details.insert(QStringLiteral("cloud_error_code"), QString::number(*reply.failure->cloudErrorCode));
    return outcome;
}

QCoro::Task<StoreUploadStowAttempts::Reply> StoreUploadStowAttempts::attempt(QStringList files, bool asBatch,
                                                                             StoreLogEntry started, qint64 bytes,
                                                                             RunScope scope,
                                                                             std::optional<BrvStowBody> prepared)
{
    // Reply.sent stays false, so callers give no outcome and the file stays waiting.
    if (scope.isAbandoned() || scope.isStopped())
        co_return Reply{};
    const auto startedAt = std::chrono::steady_clock::now();
    m_log.emitEvent(started);

    // One throttle per attempt, shared with the progress callback so it stays alive for as long as
    // the uploader keeps the callback.
    auto throttle = std::make_shared<SpeedSampleThrottle>();
    const ThroughputSink sink = m_throughput;
    const BrvProgressCallback progress = [sink, throttle, startedAt](qint64 sent, qint64) {
        // Any single clock suits the throttle; the elapsed time reported is measured separately,
        // from startedAt.
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (!throttle->shouldEmit(now))
            return;
        const double seconds = secondsSince(startedAt);
        // The throttle has already taken this slot, so a skipped zero-byte sample still makes the
        // next one wait a full interval.
        if (sent < 1 || seconds <= 0 || !sink)
            return;
        // Not waited for: a sample is only a hint for the dashboard.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [sink, sent, seconds] { sink(sent, seconds); }, Qt::QueuedConnection);
    };
    // Stays empty if the uploader threw; on success an empty value becomes an empty outcome set.
    std::optional<BrvStowInstanceOutcomes> outcomes;
    std::exception_ptr error;
    try {
        // Not one conditional expression: g++ 12 mishandles a co_await in each of its branches.
        if (prepared)
            outcomes = co_await m_uploader->uploadPrepared(*prepared, m_deviceId(), progress, scope.cancellation);
        else if (asBatch)
            outcomes = co_await m_uploader->uploadFiles(files, m_deviceId(), progress, scope.cancellation);
        else
            outcomes = co_await m_uploader->uploadFile(files.first(), m_deviceId(), progress, scope.cancellation);
    } catch (...) {
        error = std::current_exception();   // becomes the failed results, their event and the terms check
    }
    // If the run was abandoned while sending, there is no finished event, no throughput sample and
    // no outcome.
    if (scope.isAbandoned())
        co_return Reply{};

    // The finished event starts as a copy of the started one, so it keeps the run id, file, size
    // and details.
    StoreLogEntry finished = started;
    if (!error) {
        finished.action = GatewayLogAction::uploadAttemptSucceeded;
        finished.outcome = GatewayLogOutcome::succeeded;
        m_log.emitEvent(finished);
        // The final sample covers the whole attempt. For example, 10000000 bytes in 4 s calls the
        // sink with (10000000, 4.0).
        if (bytes > 0 && m_throughput)
            m_throughput(bytes, secondsSince(startedAt));
        // Sent with no failure: the reply's per-instance outcomes, or an empty set when the
        // uploader returned none.
        co_return Reply{true, outcomes.value_or(BrvStowInstanceOutcomes{}), std::nullopt};
    }
    // The caught exception is classified into a failure kind, its details and any instance
    // outcomes the refused reply carried.
    UploadFailure failure = UploadFailure::of(error);
    finished.level = GatewayLogLevel::error;
    finished.action = GatewayLogAction::uploadAttemptFailed;
    finished.outcome = GatewayLogOutcome::failed;
    finished.error = error;
    // Written once the terms check knows whether the terms are the cause, before its follow-up event.
    bool failureWritten = false;
    // std::exchange limits this to one write, whether it is first called from termsFound or after
    // the check.
    const auto writeFailure = [this, &finished, &failure, &started, &failureWritten] {
        if (std::exchange(failureWritten, true))
            return;
        finished.details = mergedDetails(started.details, failure.details());
        m_log.emitEvent(finished);
    };
    // A refused token is refused by the terms endpoint too: no question to ask.
    if (failure.kind != FailureKind::authenticationRefused && failure.kind != FailureKind::cancelled) {
        // The terms check calls this before its follow-up event, so the failed event already says
        // termsRefused and comes first in the log.
        const auto termsFound = [&failure, &writeFailure] {
            failure.kind = FailureKind::termsRefused;
            writeFailure();
        };
        const bool termsToAccept =
            co_await m_terms.handleTermsRequiredIfNeeded(error, scope, started.filePath, termsFound);
        if (termsToAccept)
            failure.kind = FailureKind::termsRefused;   // also when a recent prompt answered for the check
    }
    // If the run was abandoned during the terms check, the failed event exists only if termsFound
    // already ran.
    if (scope.isAbandoned())
        co_return Reply{};
    // Writes the failed event when termsFound did not, with the kind as finally decided.
    writeFailure();
    // A failure with a stop reason stops the scope, so the run's later attempts return unsent.
    if (const std::optional<StopReason> reason = failure.stopReason())
        scope.stop(*reason);
    // Marked as sent, carrying the instances the refused reply reported and the failure for
    // outcomeOf to classify.
    co_return Reply{true, failure.instances, failure};
}
