#pragma once

#include "BrivelGateway/Upload/StoreUploadCandidateContext.h"
#include "BrivelGateway/Upload/StoreUploadCandidateOutcome.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "BrivelGateway/Upload/StoreUploadRunScope.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class DicomDB;
class QThreadPool;
class StoreLogEmitter;
class StoreUploadCandidatePreparer;
class StoreUploadStowAttempts;

// The execution modes: how the candidates of one run iteration are started, worked and collected.
// single works them one after another, one request at a time, while the next few files are
// converted ahead (when the run compresses) so that compression keeps pace with the uploads;
// parallel_file works up to maxConcurrent files at once, each
// as its own request; parallel_batch sends chunks of batchSize as one multipart request each, up to
// maxConcurrent chunks at once; in both parallel modes a run's first request goes alone until the
// cloud answers it, so a cloud that is away meets one request, not one per place. A candidate is selected (its event) and its marking in progress is
// started before its work begins (in the parallel modes also finished; the single mode prepares and
// sends it while the mark is saved), and its outcome is handed to the recorder as soon as its reply
// is read and its mark saved, so that a process that dies re-sends at most the requests under way. Once the scope is cancelled or
// stopped no more work starts; after a cancellation, what work already under way still delivers is
// not collected, after a stop it is.
class StoreUploadExecution {
public:
    // What a mode did in one iteration.
    struct Result {
        qint64 startedCandidates = 0;
        QList<StoreUpload::CandidateOutcome> outcomes;   // single: in input order; else in finishing order
        bool cancelled = false;
    };

    // Records outcomes as they arrive; awaited before the work goes on. May be empty.
    using OutcomeRecorder = std::function<QCoro::Task<>(QList<StoreUpload::CandidateOutcome> outcomes)>;

    StoreUploadExecution(DicomDB& database, QThreadPool& workers, StoreLogEmitter& log,
                         StoreUploadCandidatePreparer& preparer, StoreUploadStowAttempts& attempts);

    // The contexts in the configuration's mode. upcoming: the files the run's next iteration will
    // likely take, which the single mode converts ahead once its own are under way; their copies are
    // kept for that iteration unless the run was cancelled or stopped.
    QCoro::Task<Result> execute(QList<StoreUpload::CandidateContext> contexts, StoreUpload::ExecutionConfig config,
                                StoreUpload::RunScope scope, OutcomeRecorder record = {},
                                QList<StoreUpload::CandidateContext> upcoming = {});
    QCoro::Task<Result> runSingleMode(QList<StoreUpload::CandidateContext> contexts,
                                      StoreUpload::ExecutionConfig config, StoreUpload::RunScope scope,
                                      OutcomeRecorder record = {}, QList<StoreUpload::CandidateContext> upcoming = {});
    QCoro::Task<Result> runParallelFileMode(QList<StoreUpload::CandidateContext> contexts,
                                            StoreUpload::ExecutionConfig config, StoreUpload::RunScope scope,
                                            OutcomeRecorder record = {});
    QCoro::Task<Result> runParallelBatchMode(QList<QList<StoreUpload::CandidateContext>> chunks,
                                             StoreUpload::ExecutionConfig config, StoreUpload::RunScope scope,
                                             OutcomeRecorder record = {});
    // One chunk: its candidates prepared, the missing ones listed first, the ready ones sent as one
    // request, their converted copies removed. Never throws.
    QCoro::Task<QList<StoreUpload::CandidateOutcome>> uploadChunk(QList<StoreUpload::CandidateContext> contexts,
                                                                  StoreUpload::ExecutionConfig config,
                                                                  StoreUpload::RunScope scope);

    // Consecutive chunks of batchSize, the last one shorter; none for no contexts or a size below 1.
    static QList<QList<StoreUpload::CandidateContext>> chunkContexts(
        const QList<StoreUpload::CandidateContext>& contexts, qint64 batchSize);

    // How many files the single mode converts ahead of the one it sends.
    static qsizetype conversionsAhead();

private:
    QCoro::Task<> startCandidate(StoreUpload::CandidateContext context, StoreUpload::RunScope scope,
                                 QMap<QString, QString> details);
    // Selects the candidate (its event) and starts marking it in progress on a worker; the mark
    // under way, or a finished one when the run is abandoned.
    QFuture<void> beginCandidate(const StoreUpload::CandidateContext& context, const StoreUpload::RunScope& scope,
                                 const QMap<QString, QString>& details);
    // The work of one candidate once started (a parallel_file child): prepared, sent, its outcome
    // recorded once its mark (marking) is saved, its copy removed. None when the run was cancelled or stopped before it began, or when
    // it stays waiting.
    QCoro::Task<std::optional<StoreUpload::CandidateOutcome>> processCandidate(StoreUpload::CandidateContext context,
                                                                               StoreUpload::ExecutionConfig config,
                                                                               StoreUpload::RunScope scope,
                                                                               QMap<QString, QString> details,
                                                                               OutcomeRecorder record,
                                                                               QFuture<void> marking);
    QCoro::Task<QList<StoreUpload::CandidateOutcome>> processChunk(QList<StoreUpload::CandidateContext> chunk,
                                                                   StoreUpload::ExecutionConfig config,
                                                                   StoreUpload::RunScope scope,
                                                                   OutcomeRecorder record);

    DicomDB& m_database;
    QThreadPool& m_workers;
    StoreLogEmitter& m_log;
    StoreUploadCandidatePreparer& m_preparer;
    StoreUploadStowAttempts& m_attempts;
};
