#pragma once

#include "BrivelGateway/Upload/StoreUploadCandidateContext.h"
#include "BrivelGateway/Upload/StoreUploadCandidateOutcome.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "BrivelGateway/Upload/StoreUploadRunScope.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class DicomDB;
class QThreadPool;
class StoreLogEmitter;
class StoreUploadCandidatePreparer;
class StoreUploadStowAttempts;

// The execution modes: how the candidates of one run iteration are started, worked and collected.
// single works them one after another; parallel_file works up to maxConcurrent files at once, each
// as its own request; parallel_batch sends chunks of batchSize as one multipart request each, up to
// maxConcurrent chunks at once. A candidate is selected (its event) and marked in progress before
// its work begins. Once the scope is cancelled no more work starts, and what work already under way
// still delivers is not collected.
class StoreUploadExecution {
public:
    // What a mode did in one iteration.
    struct Result {
        qint64 startedCandidates = 0;
        QList<StoreUpload::CandidateOutcome> outcomes;   // single: in input order; else in finishing order
        bool cancelled = false;
    };

    StoreUploadExecution(DicomDB& database, QThreadPool& workers, StoreLogEmitter& log,
                         StoreUploadCandidatePreparer& preparer, StoreUploadStowAttempts& attempts);

    // The contexts in the configuration's mode.
    QCoro::Task<Result> execute(QList<StoreUpload::CandidateContext> contexts, StoreUpload::ExecutionConfig config,
                                StoreUpload::RunScope scope);
    QCoro::Task<Result> runSingleMode(QList<StoreUpload::CandidateContext> contexts,
                                      StoreUpload::ExecutionConfig config, StoreUpload::RunScope scope);
    QCoro::Task<Result> runParallelFileMode(QList<StoreUpload::CandidateContext> contexts,
                                            StoreUpload::ExecutionConfig config, StoreUpload::RunScope scope);
    QCoro::Task<Result> runParallelBatchMode(QList<QList<StoreUpload::CandidateContext>> chunks,
                                             StoreUpload::ExecutionConfig config, StoreUpload::RunScope scope);
    // One chunk: its candidates prepared, the missing ones listed first, the ready ones sent as one
    // request, their converted copies removed. Never throws.
    QCoro::Task<QList<StoreUpload::CandidateOutcome>> uploadChunk(QList<StoreUpload::CandidateContext> contexts,
                                                                  StoreUpload::ExecutionConfig config,
                                                                  StoreUpload::RunScope scope);

    // Consecutive chunks of batchSize, the last one shorter; none for no contexts or a size below 1.
    static QList<QList<StoreUpload::CandidateContext>> chunkContexts(
        const QList<StoreUpload::CandidateContext>& contexts, qint64 batchSize);

private:
    QCoro::Task<> startCandidate(StoreUpload::CandidateContext context, StoreUpload::RunScope scope,
                                 QMap<QString, QString> details);
    // The work of one parallel_file child: none when it was cancelled before it began.
    QCoro::Task<std::optional<StoreUpload::CandidateOutcome>> processCandidate(StoreUpload::CandidateContext context,
                                                                               StoreUpload::ExecutionConfig config,
                                                                               StoreUpload::RunScope scope,
                                                                               QMap<QString, QString> details);
    QCoro::Task<QList<StoreUpload::CandidateOutcome>> processChunk(QList<StoreUpload::CandidateContext> chunk,
                                                                   StoreUpload::ExecutionConfig config,
                                                                   StoreUpload::RunScope scope);

    DicomDB& m_database;
    QThreadPool& m_workers;
    StoreLogEmitter& m_log;
    StoreUploadCandidatePreparer& m_preparer;
    StoreUploadStowAttempts& m_attempts;
};
