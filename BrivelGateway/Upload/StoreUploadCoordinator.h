#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelGateway/LocalStore/DicomDBRecords.h"
#include "BrivelGateway/LocalStore/PendingImageUpload.h"
#include "BrivelGateway/Upload/BrivelCloudTermsPromptGate.h"
#include "BrivelGateway/Upload/StoreUploadAttemptResult.h"
#include "BrivelGateway/Upload/StoreUploadCandidateContext.h"
#include "BrivelGateway/Upload/StoreUploadCandidateOutcome.h"
#include "BrivelGateway/Upload/StoreUploadCandidatePreparationResult.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "BrivelGateway/Upload/StoreUploadPreparedCandidate.h"
#include "BrivelGateway/Upload/StoreUploadRunSummary.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class BrvBrivelCloudTermsAPIProtocol;
class DicomDB;
class GatewayAppState;
class GatewayAutoDeleteCleanupServicing;
class NotificationCenter;
class StoreLogEmitter;
class StoreStowUploading;
struct BrvStowInstanceOutcomes;

namespace StoreUpload {
class SpeedSampleThrottle;
}

// Uploads the images of the local store to the cloud in runs. At most one run at a time: requests
// that arrive during a run are folded into exactly one more run after it. A run first returns images
// an interrupted run left in progress, then, iteration by iteration, takes the oldest waiting files,
// prepares them (a JPEG-LS lossless copy when so configured), sends them by STOW-RS as the execution
// mode says, records what the cloud stored, asks for a retention clean-up after successes and
// refreshes the dashboard. Every event of a run carries its run id as correlation id.
//
// Lives on the GUI thread, where requests are decided and runs are orchestrated; database work,
// conversion and other blocking work run on workers and are awaited.
class StoreUploadCoordinator : public QObject {
    Q_OBJECT
public:
    // A new endpoint object for each terms check.
    using TermsAPIFactory = std::function<std::unique_ptr<BrvBrivelCloudTermsAPIProtocol>()>;
    // The stored cloud token; called on a worker, since a first read may reach the keyring.
    using TokenProvider = std::function<std::optional<QString>()>;
    using ConfigProvider = std::function<StoreUpload::ExecutionConfig()>;
    using DeviceIdProvider = std::function<QString()>;
    // Converts a file to JPEG-LS lossless: the copy's path, or none with a reason in *errorText.
    // Called on a worker.
    using Converter = std::function<std::optional<QString>(const QString& path, std::optional<QString>* errorText)>;

    // Everything the coordinator talks to besides the log and the clean-up; what is left empty is
    // the process's own (the shared database, dashboard state and notification centre, STOW through
    // the cloud client, the cloud's terms endpoint, the stored token, the settings, the converter).
    struct Collaborators {
        DicomDB* database = nullptr;
        GatewayAppState* appState = nullptr;
        NotificationCenter* notifications = nullptr;
        std::shared_ptr<StoreStowUploading> uploader;
        TermsAPIFactory termsAPI;
        TokenProvider token;
        ConfigProvider executionConfig;
        DeviceIdProvider deviceId;
        Converter converter;
    };

    struct Reconciliation {
        qint64 unresolvedCandidates = 0;
        qint64 resetImages = 0;
    };
    // What an execution mode did in one iteration.
    struct ModeResult {
        qint64 startedCandidates = 0;
        QList<StoreUpload::CandidateOutcome> outcomes;
        bool cancelled = false;
    };

    inline static const QString deferredReason = QStringLiteral("deferred_while_running");
    static constexpr double termsPromptInterval = 20.0;   // seconds between two terms prompts

    StoreUploadCoordinator(StoreLogEmitter& logEmitter, GatewayAutoDeleteCleanupServicing& autoDeleteCleanupService,
                           QObject* parent = nullptr);
    StoreUploadCoordinator(StoreLogEmitter& logEmitter, GatewayAutoDeleteCleanupServicing& autoDeleteCleanupService,
                           Collaborators collaborators, QObject* parent = nullptr);
    // Stops the run in progress at its next step; its requests in flight are cancelled.
    ~StoreUploadCoordinator() override;

    // Asks for an upload; returns at once, from any thread. Writes the request event on the caller's
    // thread and decides on the GUI thread: a run starts, or one more run is owed after this one.
    void requestUpload(QString reason);
    // Called when a run has returned; on the GUI thread, writes the finished event and starts the
    // owed run, if any.
    void finishRun(QString runId, StoreUpload::RunSummary summary);
    bool isRunInProgress() const { return m_uploadInProgress; }

    // One run, to its end; never throws.
    QCoro::Task<StoreUpload::RunSummary> run(QString runId, StoreUpload::ExecutionConfig config,
                                             BrvCancellationToken cancellation = {});
    QCoro::Task<InProgressRecovery> recoverInProgressUploads(QString runId, StoreUpload::ExecutionConfig config);
    // The records whose storage path is not yet in the set, in order; adds their paths to it.
    static QList<PendingImageUpload> dropSeenCandidates(const QList<PendingImageUpload>& fetched,
                                                        QSet<QString>& seenStoragePaths);
    static QList<StoreUpload::CandidateContext> makeCandidateContexts(const QList<PendingImageUpload>& candidates,
                                                                      QHash<QString, qint64>& attemptCounts);
    // Consecutive chunks of batchSize, the last one shorter; none for no contexts or a size below 1.
    static QList<QList<StoreUpload::CandidateContext>> chunkContexts(
        const QList<StoreUpload::CandidateContext>& contexts, qint64 batchSize);
    // Returns the images of candidates that got no outcome from in progress to waiting.
    QCoro::Task<Reconciliation> reconcileIteration(QList<StoreUpload::CandidateContext> contexts,
                                                   QList<StoreUpload::CandidateOutcome> outcomes, QString runId,
                                                   StoreUpload::ExecutionConfig config);

    // The execution modes. Outcomes of single come in input order, of the parallel modes in the
    // order their work finished.
    QCoro::Task<ModeResult> runSingleMode(QList<StoreUpload::CandidateContext> contexts, QString runId,
                                          StoreUpload::ExecutionConfig config, BrvCancellationToken cancellation = {});
    QCoro::Task<ModeResult> runParallelFileMode(QList<StoreUpload::CandidateContext> contexts, QString runId,
                                                StoreUpload::ExecutionConfig config,
                                                BrvCancellationToken cancellation = {});
    QCoro::Task<ModeResult> runParallelBatchMode(QList<QList<StoreUpload::CandidateContext>> chunks, QString runId,
                                                 StoreUpload::ExecutionConfig config,
                                                 BrvCancellationToken cancellation = {});
    // The work of one parallel_file child: none when it was cancelled before it began.
    QCoro::Task<std::optional<StoreUpload::CandidateOutcome>> processCandidate(StoreUpload::CandidateContext context,
                                                                               QString runId,
                                                                               StoreUpload::ExecutionConfig config,
                                                                               QMap<QString, QString> details,
                                                                               BrvCancellationToken cancellation = {});
    // The configuration's details with "linked_images".
    static QMap<QString, QString> candidateDetails(const PendingImageUpload& candidate,
                                                   const StoreUpload::ExecutionConfig& config);

    // Preparation: the stored file, or its JPEG-LS copy, ready to send. Never throws.
    QCoro::Task<StoreUpload::CandidatePreparationResult> prepareCandidate(StoreUpload::CandidateContext context,
                                                                          StoreUpload::ExecutionConfig config,
                                                                          QString runId,
                                                                          QMap<QString, QString> details);
    // Deletes the converted copy, never the stored file; best effort.
    QCoro::Task<> removeConvertedFile(StoreUpload::PreparedCandidate prepared);
    QCoro::Task<> removeConvertedFiles(QList<StoreUpload::PreparedCandidate> prepared);

    // STOW attempts. Never throw: a failure becomes the failed result and its event.
    QCoro::Task<StoreUpload::AttemptResult> uploadSingle(StoreUpload::PreparedCandidate prepared, QString runId,
                                                         BrvCancellationToken cancellation = {});
    QCoro::Task<QList<StoreUpload::CandidateOutcome>> uploadChunk(QList<StoreUpload::CandidateContext> contexts,
                                                                  QString runId, StoreUpload::ExecutionConfig config,
                                                                  BrvCancellationToken cancellation = {});
    QCoro::Task<QList<StoreUpload::CandidateOutcome>> uploadBatch(QList<StoreUpload::PreparedCandidate> prepared,
                                                                  QString runId, StoreUpload::ExecutionConfig config,
                                                                  QMap<QString, QString> chunkDetails,
                                                                  BrvCancellationToken cancellation = {});
    // Upload progress of an attempt: at most one speed sample a second reaches the dashboard.
    void handleUploadProgress(qint64 bytesSent, StoreUpload::SpeedSampleThrottle& throttle,
                              std::chrono::steady_clock::time_point startedAt);
    // Trimmed, without empty ones.
    static QSet<QString> normalizedUIDs(const QStringList& uids);

    // Whether a refused upload may be a refusal for the cloud's terms.
    static bool isTermsRequiredError(const std::exception_ptr& error);
    // After a refused upload: asks the cloud whether its terms must be accepted (not more than one
    // question at a time, none within 20 s of a prompt) and, if so, logs it and asks the application
    // to show the terms. Never throws.
    QCoro::Task<> handleTermsRequiredIfNeeded(std::exception_ptr error, QString runId, std::optional<QString> fileURL);
    BrivelCloudTermsPromptGate& brivelCloudTermsPromptGate() { return m_brivelCloudTermsPromptGate; }

signals:
    // A run's finished event was written.
    void runFinished(const QString& runId, const StoreUpload::RunSummary& summary);
    // Bytes an attempt sent and the seconds it took; at most one a second per attempt.
    void uploadThroughput(qint64 bytes, double seconds);
    // Upload states in the local store changed: counters and the transfer chart are out of date.
    void recordsChanged();

private:
    void startOrRequeue(const QString& reason);
    QCoro::Task<> executeRun(QString runId, StoreUpload::ExecutionConfig config, BrvCancellationToken cancellation);
    QCoro::Task<std::optional<QString>> readToken();
    QCoro::Task<> refreshDashboard();
    QCoro::Task<QList<StoreUpload::CandidateOutcome>> processChunk(QList<StoreUpload::CandidateContext> chunk,
                                                                   QString runId, StoreUpload::ExecutionConfig config,
                                                                   BrvCancellationToken cancellation);
    QCoro::Task<> startCandidate(StoreUpload::CandidateContext context, QString runId, QMap<QString, QString> details);
    StoreUpload::PreparedCandidate prepareOnWorker(const StoreUpload::CandidateContext& context,
                                                   const StoreUpload::ExecutionConfig& config,
                                                   const QMap<QString, QString>& details, bool& missing) const;
    void writeFileMissing(const StoreUpload::CandidateContext& context, const QString& runId,
                          const QMap<QString, QString>& details);
    void recordThroughput(qint64 bytes, std::chrono::steady_clock::time_point startedAt);
    // The details with those of over added; a key in both takes over's value.
    static QMap<QString, QString> merged(QMap<QString, QString> details, const QMap<QString, QString>& over);
    static StoreUpload::AttemptResult resultOf(const StoreUpload::PreparedCandidate& prepared,
                                               const BrvStowInstanceOutcomes& outcomes);

    StoreLogEmitter& m_logEmitter;
    GatewayAutoDeleteCleanupServicing& m_autoDeleteCleanupService;
    DicomDB& m_database;
    GatewayAppState& m_appState;
    NotificationCenter& m_notifications;
    std::shared_ptr<StoreStowUploading> m_uploader;
    TermsAPIFactory m_termsAPI;
    TokenProvider m_token;
    ConfigProvider m_executionConfig;
    DeviceIdProvider m_deviceId;
    Converter m_converter;

    bool m_uploadInProgress = false;   // touched on the GUI thread only
    bool m_uploadRequestedWhileRunning = false;   // touched on the GUI thread only
    BrvCancellationToken m_runCancellation;
    BrivelCloudTermsPromptGate m_brivelCloudTermsPromptGate;
    QThreadPool m_workerPool;   // database calls, conversion and file work; last: drained first
};
