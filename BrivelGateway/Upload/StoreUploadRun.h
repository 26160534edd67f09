#pragma once

#include "BrivelGateway/LocalStore/DicomDBRecords.h"
#include "BrivelGateway/LocalStore/PendingImageUpload.h"
#include "BrivelGateway/Upload/StoreUploadCandidateContext.h"
#include "BrivelGateway/Upload/StoreUploadExecution.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "BrivelGateway/Upload/StoreUploadRunScope.h"
#include "BrivelGateway/Upload/StoreUploadRunSummary.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class StoreUploadServices;

// One upload run, to its end. It first returns the images an interrupted run left in progress to
// waiting, then, iteration by iteration while a token is stored: takes the oldest waiting files it
// has not seen yet, works them in the configured execution mode, returns to waiting those that got
// no outcome, records the outcomes, asks for a retention clean-up after successes and tells that
// upload states changed. Every event carries the run id. Lives on the GUI thread; keep the object
// alive until run() has finished (a run holds the services it works with).
class StoreUploadRun {
public:
    StoreUploadRun(std::shared_ptr<StoreUploadServices> services, StoreUpload::RunScope scope,
                   StoreUpload::ExecutionConfig config);

    // Once; never throws. A cancelled run ends after the iteration under way is recorded; an
    // abandoned one ends at its next step and records nothing more.
    QCoro::Task<StoreUpload::RunSummary> run();

    const StoreUpload::RunScope& scope() const { return m_scope; }
    const StoreUpload::ExecutionConfig& config() const { return m_config; }

    // The records whose storage path is not yet in the set, in order; adds their paths to it.
    static QList<PendingImageUpload> dropSeenCandidates(const QList<PendingImageUpload>& fetched,
                                                        QSet<QString>& seenStoragePaths);
    // The records with their attempt in this run, counted per storage path.
    static QList<StoreUpload::CandidateContext> makeCandidateContexts(const QList<PendingImageUpload>& candidates,
                                                                      QHash<QString, qint64>& attemptCounts);

private:
    struct Reconciliation {
        qint64 unresolvedCandidates = 0;
        qint64 resetImages = 0;
    };

    QCoro::Task<> recoverInProgressUploads();
    QCoro::Task<bool> hasToken();
    // A new sign-in ends the delays of the files the cloud refused for their content.
    QCoro::Task<> useUploadAccount();
    // The next waiting files this run has not seen; none when nothing new waits or the run was abandoned.
    QCoro::Task<QList<StoreUpload::CandidateContext>> takeNextCandidates();
    // Returns the images of candidates that got no outcome from in progress to waiting.
    QCoro::Task<Reconciliation> reconcile(QList<StoreUpload::CandidateContext> contexts,
                                          QList<StoreUpload::CandidateOutcome> outcomes);
    QCoro::Task<> record(QList<StoreUpload::CandidateOutcome> outcomes);

    std::shared_ptr<StoreUploadServices> m_services;
    const StoreUpload::RunScope m_scope;
    const StoreUpload::ExecutionConfig m_config;
    QSet<QString> m_seenStoragePaths;
    QHash<QString, qint64> m_attemptCounts;
    StoreUpload::RunSummary m_summary;
};
