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

using namespace StoreUpload;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a refused request still tells about its instances: only those its reply lists as stored were.
// A conflict (409) that names no failed instance refuses every instance sent that it did not store.
std::optional<BrvStowInstanceOutcomes> outcomesOfFailure(const std::exception_ptr& error, const QStringList& sent)
{
    try {
        std::rethrow_exception(error);
    } catch (const BrvStowResponse& report) {
        return report.instanceOutcomes();
    } catch (const BrvHttpClientError& refused) {
        BrvStowInstanceOutcomes outcomes = BrvStowInstanceOutcomes::ofRefusedReply(refused);
        if (refused.responseCode() == 409 && outcomes.failedSopInstanceUids.isEmpty()) {
            for (const QString& uid : sent) {
                if (outcomes.outcome(uid) != BrvStowInstanceOutcomes::Outcome::stored)
                    outcomes.failedSopInstanceUids << uid;
            }
        }
        return outcomes;
    } catch (...) {
        return std::nullopt;   // any other failure stored nothing
    }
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
    if (uids.isEmpty()) {
        const bool everythingStored = outcomes.unlistedAreStored && outcomes.storedSopInstanceUids.isEmpty() &&
                                      outcomes.failedSopInstanceUids.isEmpty();
        return everythingStored ? AttemptResult::success : AttemptResult::failed;
    }
    AttemptResult result = AttemptResult::success;
    for (const QString& uid : uids) {
        const BrvStowInstanceOutcomes::Outcome outcome = outcomes.outcome(uid);
        if (outcome == BrvStowInstanceOutcomes::Outcome::failed)
            return AttemptResult::refused;
        if (outcome == BrvStowInstanceOutcomes::Outcome::notStored)
            result = AttemptResult::failed;
    }
    return result;
}

QCoro::Task<AttemptResult> StoreUploadStowAttempts::uploadSingle(PreparedCandidate prepared, RunScope scope)
{
    if (scope.isAbandoned())
        co_return AttemptResult::failed;   // a step resumed after the run was abandoned sends nothing
    const CandidateContext& context = prepared.context;
    if (!QFileInfo(prepared.uploadURL).isFile()) {
        m_log.emitEvent(StoreUploadCandidatePreparer::fileMissingEvent(context, scope.runId, prepared.details));
        co_return AttemptResult::missingFile;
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
    const std::optional<BrvStowInstanceOutcomes> outcomes =
        co_await attempt(files, prepared.sopInstanceUIDs, false, started, size.value_or(0), scope);
    co_return outcomes && !scope.isAbandoned() ? resultOf(prepared, *outcomes) : AttemptResult::failed;
}

QCoro::Task<QList<CandidateOutcome>> StoreUploadStowAttempts::uploadBatch(QList<PreparedCandidate> prepared,
                                                                          RunScope scope, ExecutionConfig config,
                                                                          QMap<QString, QString> chunkDetails)
{
    QList<CandidateOutcome> outcomes;
    if (prepared.isEmpty() || scope.isAbandoned())
        co_return outcomes;
    QStringList files;
    QStringList sopInstanceUIDs;
    qint64 total = 0;
    for (const PreparedCandidate& candidate : prepared) {
        files << candidate.uploadURL;
        sopInstanceUIDs << candidate.sopInstanceUIDs;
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
    const std::optional<BrvStowInstanceOutcomes> replied = co_await attempt(files, sopInstanceUIDs, true, started, total, scope);
    if (scope.isAbandoned())
        co_return outcomes;
    for (const PreparedCandidate& candidate : prepared) {
        const AttemptResult result = replied ? resultOf(candidate, *replied) : AttemptResult::failed;
        outcomes << CandidateOutcome{candidate.context, result, mergedDetails(candidate.details, chunkDetails)};
    }
    co_return outcomes;
}

QCoro::Task<std::optional<BrvStowInstanceOutcomes>> StoreUploadStowAttempts::attempt(QStringList files,
                                                                                     QStringList sopInstanceUIDs,
                                                                                     bool asBatch,
                                                                                     StoreLogEntry started,
                                                                                     qint64 bytes, RunScope scope)
{
    const auto startedAt = std::chrono::steady_clock::now();
    m_log.emitEvent(started);

    auto throttle = std::make_shared<SpeedSampleThrottle>();
    const ThroughputSink sink = m_throughput;
    const BrvProgressCallback progress = [sink, throttle, startedAt](qint64 sent, qint64) {
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (!throttle->shouldEmit(now))
            return;
        const double seconds = secondsSince(startedAt);
        if (sent < 1 || seconds <= 0 || !sink)
            return;
        // Not waited for: a sample is only a hint for the dashboard.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [sink, sent, seconds] { sink(sent, seconds); }, Qt::QueuedConnection);
    };
    std::optional<BrvStowInstanceOutcomes> outcomes;
    std::exception_ptr error;
    try {
        // Not one conditional expression: g++ 12 mishandles a co_await in each of its branches.
        if (asBatch)
            outcomes = co_await m_uploader->uploadFiles(files, m_deviceId(), progress, scope.cancellation);
        else
            outcomes = co_await m_uploader->uploadFile(files.first(), m_deviceId(), progress, scope.cancellation);
    } catch (...) {
        error = std::current_exception();   // becomes the failed results, their event and the terms check
    }
    if (scope.isAbandoned())
        co_return std::nullopt;

    StoreLogEntry finished = started;
    if (!error) {
        finished.action = GatewayLogAction::uploadAttemptSucceeded;
        finished.outcome = GatewayLogOutcome::succeeded;
        m_log.emitEvent(finished);
        if (bytes > 0 && m_throughput)
            m_throughput(bytes, secondsSince(startedAt));
        co_return outcomes;
    }
    finished.level = GatewayLogLevel::error;
    finished.action = GatewayLogAction::uploadAttemptFailed;
    finished.outcome = GatewayLogOutcome::failed;
    finished.error = error;
    m_log.emitEvent(finished);
    co_await m_terms.handleTermsRequiredIfNeeded(error, scope, started.filePath);
    co_return outcomesOfFailure(error, sopInstanceUIDs);
}
