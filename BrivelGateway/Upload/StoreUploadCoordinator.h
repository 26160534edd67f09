#pragma once

#include "BrivelGateway/Upload/StoreUploadResumeSchedule.h"
#include "BrivelGateway/Upload/StoreUploadRunScope.h"
#include "BrivelGateway/Upload/StoreUploadRunSummary.h"
#include "BrivelGateway/Upload/StoreUploadServices.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class GatewayAutoDeleteCleanupServicing;
class StoreLogEmitter;
class StoreUploadRun;

// Uploads the images of the local store to the cloud in runs (StoreUploadRun). At most one run at a
// time: requests that arrive during a run are folded into exactly one more run after it. It publishes
// what the runs did: the finished runs, upload speed samples, changes of upload states and a refused
// token. Files a refusal left waiting are taken up again by itself (StoreUploadResumeSchedule).
//
// Lives on the GUI thread, where requests are decided and runs are orchestrated.
class StoreUploadCoordinator : public QObject {
    Q_OBJECT
public:
    using Collaborators = StoreUploadServices::Collaborators;

    inline static const QString deferredReason = QStringLiteral("deferred_while_running");

    StoreUploadCoordinator(StoreLogEmitter& logEmitter, GatewayAutoDeleteCleanupServicing& autoDeleteCleanupService,
                           QObject* parent = nullptr);
    StoreUploadCoordinator(StoreLogEmitter& logEmitter, GatewayAutoDeleteCleanupServicing& autoDeleteCleanupService,
                           Collaborators collaborators, QObject* parent = nullptr);
    // Abandons the run in progress: its requests in flight are cancelled, it writes nothing more and
    // no finished event. Waits for the work already on the workers.
    ~StoreUploadCoordinator() override;

    // Asks for an upload; returns at once, from any thread. Writes the request event on the caller's
    // thread and decides on the GUI thread: a run starts, or one more run is owed after this one.
    void requestUpload(QString reason);
    bool isRunInProgress() const { return m_uploadInProgress; }

signals:
    // A run's finished event was written.
    void runFinished(const QString& runId, const StoreUpload::RunSummary& summary);
    // Bytes an attempt sent and the seconds it took; at most one a second per attempt.
    void uploadThroughput(qint64 bytes, double seconds);
    // Upload states in the local store changed: counters and the transfer chart are out of date.
    void recordsChanged();
    // The cloud refused the stored token (401). Runs send nothing with that token until another one
    // is stored or an hour has passed; a fresh token is the answer.
    void authenticationRefused();

private:
    void startOrRequeue(const QString& reason);
    QCoro::Task<> executeRun(std::shared_ptr<StoreUploadRun> run);
    // On a worker's answer: how long until the first refused file may be offered again.
    QCoro::Task<std::optional<std::chrono::milliseconds>> untilRefusalDelayEnds();
    // On the GUI thread: writes the finished event and starts the owed run, if any.
    void finishRun(QString runId, StoreUpload::RunSummary summary,
                   std::optional<std::chrono::milliseconds> untilRefusalDelayEnds);

    StoreLogEmitter& m_logEmitter;
    std::shared_ptr<StoreUploadServices> m_services;
    bool m_uploadInProgress = false;   // touched on the GUI thread only
    bool m_uploadRequestedWhileRunning = false;   // touched on the GUI thread only
    std::optional<StoreUpload::RunScope> m_runScope;   // of the run in progress, or of the last one
    StoreUploadResumeSchedule m_resume;
};
