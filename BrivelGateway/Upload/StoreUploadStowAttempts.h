#pragma once

#include "BrivelAPI/api/DicomWeb/BrvStowInstanceOutcomes.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Upload/StoreUploadAttemptResult.h"
#include "BrivelGateway/Upload/StoreUploadCandidateOutcome.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "BrivelGateway/Upload/StoreUploadFailure.h"
#include "BrivelGateway/Upload/StoreUploadPreparedCandidate.h"
#include "BrivelGateway/Upload/StoreUploadRunScope.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class StoreStowUploading;
class StoreUploadTermsCheck;

// STOW attempts: one prepared file per request, or the ready files of a chunk as one multipart
// request; their events, upload-speed samples and per-instance results, and the hand-over of a
// refusal to the terms check. Lives on the GUI thread.
class StoreUploadStowAttempts {
public:
    using DeviceIdProvider = std::function<QString()>;
    // Bytes an attempt sent and the seconds it took; called on the GUI thread, at most once a second
    // per attempt while it sends and once when it succeeded. May be empty.
    using ThroughputSink = std::function<void(qint64 bytes, double seconds)>;

    StoreUploadStowAttempts(StoreLogEmitter& log, std::shared_ptr<StoreStowUploading> uploader,
                            DeviceIdProvider deviceId, StoreUploadTermsCheck& terms, ThroughputSink throughput);

    // Never throw: a failure becomes the failed outcome and its event. A refusal that no other file
    // could get past (UploadFailure::stopReason()) stops the run's scope and gives no outcome: the
    // file stays waiting. Nothing is sent once the scope is stopped.
    QCoro::Task<std::optional<StoreUpload::CandidateOutcome>> uploadSingle(StoreUpload::PreparedCandidate prepared,
                                                                          StoreUpload::RunScope scope);
    // The outcomes in the order of prepared, with the chunk's details; none after such a refusal.
    QCoro::Task<QList<StoreUpload::CandidateOutcome>> uploadBatch(QList<StoreUpload::PreparedCandidate> prepared,
                                                                  StoreUpload::RunScope scope,
                                                                  StoreUpload::ExecutionConfig config,
                                                                  QMap<QString, QString> chunkDetails);

    // Whether the reply stored every instance of the file (or, for a file without known instances,
    // stored everything and named nothing).
    static StoreUpload::AttemptResult resultOf(const StoreUpload::PreparedCandidate& prepared,
                                               const BrvStowInstanceOutcomes& outcomes);

private:
    // What one request came back with.
    struct Reply {
        bool sent = false;   // false: the scope was stopped or abandoned before it went
        BrvStowInstanceOutcomes instances = {};   // what the reply, or the refused reply, says of each instance
        std::optional<StoreUpload::UploadFailure> failure = std::nullopt;
    };

    // Writes the started event, sends (one file alone, or the files as one batch; the body made
    // ready ahead of them when given), writes the finished event, feeds the upload speed, hands a
    // refusal to the terms check and stops the scope at a refusal no other file could get past.
    QCoro::Task<Reply> attempt(QStringList files, bool asBatch, StoreLogEntry started, qint64 bytes,
                               StoreUpload::RunScope scope, std::optional<BrvStowBody> prepared = std::nullopt);
    // The candidate's outcome of a reply; none when it stays waiting.
    static std::optional<StoreUpload::CandidateOutcome> outcomeOf(const StoreUpload::PreparedCandidate& prepared,
                                                                  const Reply& reply,
                                                                  const QMap<QString, QString>& details);

    StoreLogEmitter& m_log;
    std::shared_ptr<StoreStowUploading> m_uploader;
    DeviceIdProvider m_deviceId;
    StoreUploadTermsCheck& m_terms;
    ThroughputSink m_throughput;
};
