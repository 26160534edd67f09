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

class DicomDB;
class StoreUploadServices;

// One upload run, to its end. It first returns the images an interrupted run left in progress to
// waiting and removes the copies it left, then, iteration by iteration while a token is stored that
// the cloud has not refused: takes the oldest waiting files it has not seen yet, works them in the
// configured execution mode, records each outcome as it arrives, returns to waiting those that got
// no outcome, asks for a retention clean-up after successes and tells that upload states changed.
// It stops at a refusal no other file could get past (the summary's stopReason); after a refused
// token it remembers the token and tells the application. Every event carries the run id. Lives on
// the GUI thread; keep the object alive until run() has finished (a run holds the services it works
// with).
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

    // The iterations, to the run's end.
    QCoro::Task<StoreUpload::RunSummary> iterate();
    // How many files past an iteration's own its fetch also reads, to convert them ahead.
    qint64 filesLookedAhead() const;

    QCoro::Task<> recoverInProgressUploads();
    // The stored token, none when there is none or it cannot be read.
    QCoro::Task<std::optional<QString>> readToken();
    // Whether the run may send with the stored token; sets the summary's flag or reason when not.
    QCoro::Task<bool> mayUpload();
    // A new sign-in ends the delays of the files the cloud refused for their content.
    QCoro::Task<> useUploadAccount();
    // The next waiting files this run has not seen; none when nothing new waits or the run was abandoned.
    // The files that follow them are kept in m_upcoming, not yet seen.
    QCoro::Task<QList<StoreUpload::CandidateContext>> takeNextCandidates();
    // Returns the images of candidates that got no outcome from in progress to waiting.
    QCoro::Task<Reconciliation> reconcile(QList<StoreUpload::CandidateContext> contexts,
                                          QList<StoreUpload::CandidateOutcome> outcomes);
    QCoro::Task<> record(QList<StoreUpload::CandidateOutcome> outcomes);
    // On a worker: writes one outcome's upload state; the number of images written.
    static qint64 recordOutcome(DicomDB& database, const StoreUpload::CandidateOutcome& outcome);
    // On a worker: the one place an image the cloud refused for its content is written.
    static qint64 recordRefusedForContent(DicomDB& database, const StoreUpload::CandidateOutcome& outcome);

    std::shared_ptr<StoreUploadServices> m_services;
    const StoreUpload::RunScope m_scope;
    const StoreUpload::ExecutionConfig m_config;
    QSet<QString> m_seenStoragePaths;
    QHash<QString, qint64> m_attemptCounts;
    StoreUpload::RunSummary m_summary;
    std::optional<QString> m_token;   // as read at the last iteration's head
    QList<StoreUpload::CandidateOutcome> m_iterationOutcomes;   // recorded in the iteration under way
    QList<StoreUpload::CandidateContext> m_upcoming;   // what the next iteration will likely take
};
