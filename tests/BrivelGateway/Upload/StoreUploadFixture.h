#pragma once

// The upload pieces over a real local store of real DICOM files, with their events, clean-up
// requests, published changes and STOW calls recorded: a coordinator, and the services a test calls
// directly. The STOW side is a scripted uploader unless a test gives the cloud client's own. Nothing
// here waits on the clock: a test that needs an order of completions holds answers and releases them.
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPIProtocol.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupServicing.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Upload/StoreStowUploading.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "BrivelGateway/Upload/StoreUploadRun.h"
#include "BrivelGateway/Upload/StoreUploadServices.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingLogger.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>

// Records the clean-ups asked for.
class RecordingCleanup final : public GatewayAutoDeleteCleanupServicing {
public:
    void requestCleanup(QString reason, std::optional<QString> correlationId = std::nullopt) override
    {
        std::lock_guard lock(m_mutex);
        requests << qMakePair(reason, correlationId.value_or(QString()));
    }
    QList<QPair<QString, QString>> requests;

private:
    std::mutex m_mutex;
};

// An answer held back until release(); the coroutine awaiting it resumes from the event loop.
// Copies share one state.
class HeldAnswer {
public:
    bool await_ready() const { return m_state->released; }
    void await_suspend(std::coroutine_handle<> waiter) const { m_state->waiter = waiter; }
    void await_resume() const {}

    // Any thread; only posts the resumption.
    void release() const
    {
        if (m_state->released.exchange(true))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state = m_state] {
                if (const std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

private:
    struct State {
        std::atomic<bool> released = false;
        std::coroutine_handle<> waiter;   // touched on the GUI thread only
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// One STOW request as the scripted uploader saw it.
struct StowCall {
    QStringList files;
    QString deviceId;
    bool multipart = false;
    std::optional<BrvStowBody> body = std::nullopt;   // made ready ahead, when it was
};

// Answers every request with what reply() says (all stored unless set), or throws it. With holdCalls,
// a request waits until the test releases it or its token is cancelled (then it fails as cancelled).
class ScriptedUploader final : public StoreStowUploading {
public:
    using Reply = std::function<BrvStowInstanceOutcomes(const StowCall& call)>;

    QCoro::Task<BrvStowInstanceOutcomes> uploadFile(QString file, QString deviceId, BrvProgressCallback progress,
                                                    BrvCancellationToken cancellation) override
    {
        return answer({{file}, deviceId, false}, std::move(progress), cancellation);
    }
    QCoro::Task<BrvStowInstanceOutcomes> uploadFiles(QStringList files, QString deviceId, BrvProgressCallback progress,
                                                     BrvCancellationToken cancellation) override
    {
        return answer({files, deviceId, true}, std::move(progress), cancellation);
    }
    QCoro::Task<BrvStowInstanceOutcomes> uploadPrepared(BrvStowBody body, QString deviceId,
                                                        BrvProgressCallback progress,
                                                        BrvCancellationToken cancellation) override
    {
        const QStringList files = body.files;
        return answer({files, deviceId, files.size() > 1, std::move(body)}, std::move(progress), cancellation);
    }

    // Lets the request with that index (in calls) answer.
    void release(qsizetype index) const { m_holds.at(index).release(); }
    void releaseAll() const
    {
        for (const HeldAnswer& hold : m_holds)
            hold.release();
    }

    Reply reply;
    bool holdCalls = false;
    std::function<void(const StowCall& call)> onCall;   // runs when a request begins, after it is in calls
    QList<StowCall> calls;
    int inFlight = 0;
    int maxInFlight = 0;

private:
    QCoro::Task<BrvStowInstanceOutcomes> answer(StowCall call, BrvProgressCallback progress,
                                                BrvCancellationToken cancellation)
    {
        calls << call;
        maxInFlight = std::max(maxInFlight, ++inFlight);
        const HeldAnswer hold;
        m_holds << hold;
        if (!holdCalls)
            hold.release();
        const int action = cancellation.addAction([hold] { hold.release(); });   // as a request is aborted
        if (onCall)
            onCall(call);
        co_await hold;
        if (action != 0)
            cancellation.removeAction(action);
        if (progress)
            progress(1000, 1000);
        --inFlight;
        if (cancellation.isCancelled())
            throw BrvHttpClientError(BrvHttpClientError::Kind::explicitlyCancelled);
        co_return reply ? reply(call) : BrvStowInstanceOutcomes{{}, {}, true};
    }

    QList<HeldAnswer> m_holds;
};

// Answers the terms status as the test says; the uploads call nothing else of it.
class ScriptedTermsAPI final : public BrvBrivelCloudTermsAPIProtocol {
public:
    using Status = std::function<QCoro::Task<BrvBrivelCloudTermsStatusResponse>()>;
    explicit ScriptedTermsAPI(Status status) : m_status(std::move(status)) {}

    QCoro::Task<BrvBrivelCloudTermsStatusResponse> getStatus() override { return m_status(); }
    QCoro::Task<BrvBrivelCloudTermsResponse> getTerms() override { return unused<BrvBrivelCloudTermsResponse>(); }
    QCoro::Task<BrvBrivelCloudTermsAcceptResponse> accept(BrvBrivelCloudTermsAcceptRequest) override
    {
        return unused<BrvBrivelCloudTermsAcceptResponse>();
    }
    QCoro::Task<BrvBrivelCloudTermsDeclineResponse> decline(BrvBrivelCloudTermsDeclineRequest) override
    {
        return unused<BrvBrivelCloudTermsDeclineResponse>();
    }
    QCoro::Task<> clear() override { co_return; }

private:
    template <typename T>
    static QCoro::Task<T> unused()
    {
        throw BrvUnknownError();
        co_return T{};
    }
    Status m_status;
};

class StoreUploadFixture : public DicomDBFixture {
protected:
    RecordingLogger logger;
    StoreLogEmitter emitter{logger};
    RecordingCleanup cleanup;
    DBService importer{*db};
    std::shared_ptr<ScriptedUploader> uploader = std::make_shared<ScriptedUploader>();
    std::optional<QString> token = QStringLiteral("token-for-tests");
    StoreUpload::ExecutionConfig config = StoreUpload::ExecutionConfig::make(2, 2, false, false, false);
    BrvBrivelCloudTermsStatusResponse termsStatus;
    int termsChecks = 0;   // status requests made
    std::optional<HeldAnswer> heldStatus;   // when set, the status arrives once it is released
    bool statusFails = false;
    std::chrono::steady_clock::time_point now{};   // the uploads' clock
    int authenticationRefusals = 0;   // published
    // What the services published.
    int recordsChanges = 0;
    QList<QPair<qint64, double>> throughput;
    std::unique_ptr<StoreUploadCoordinator> coordinator;
    std::shared_ptr<StoreUploadServices> services;   // the pieces a test calls directly

    void SetUp() override { rebuild(); }
    void TearDown() override
    {
        coordinator.reset();
        services.reset();
    }

    virtual StoreUploadServices::Collaborators collaborators()
    {
        StoreUploadServices::Collaborators made;
        made.database = db.get();
        made.notifications = &notifications;
        made.uploader = uploader;
        made.termsAPI = [this] {
            return std::make_unique<ScriptedTermsAPI>([this]() -> QCoro::Task<BrvBrivelCloudTermsStatusResponse> {
                ++termsChecks;
                if (heldStatus)
                    co_await *heldStatus;
                if (statusFails)
                    throw BrvTimeOutError();
                co_return termsStatus;
            });
        };
        made.token = [this] { return token; };
        made.executionConfig = [this] { return config; };
        made.deviceId = [] { return QStringLiteral("DEVICE-FOR-TESTS"); };
        made.clock = [this] { return now; };
        return made;
    }
    // A new coordinator and new services, from collaborators() as it is now.
    void rebuild()
    {
        coordinator = makeCoordinator();
        services = std::make_shared<StoreUploadServices>(
            emitter, cleanup, collaborators(),
            StoreUploadServices::Outputs{.uploadThroughput = [this](qint64 bytes,
                                                                    double seconds) {
                                             throughput << qMakePair(bytes, seconds);
                                         },
                                         .recordsChanged = [this] { ++recordsChanges; },
                                         .authenticationRefused = [this] { ++authenticationRefusals; }});
    }
    std::unique_ptr<StoreUploadCoordinator> makeCoordinator()
    {
        return std::make_unique<StoreUploadCoordinator>(emitter, cleanup, collaborators());
    }
    static StoreUpload::RunScope scope(const char* runId, BrvCancellationToken cancellation = {})
    {
        return StoreUpload::RunScope{QString::fromLatin1(runId), cancellation};
    }

    // A real DICOM file received into the store; returns its SOP Instance UID.
    QString receive(DicomFixture fixture = {})
    {
        const QString source = home.filePath(QStringLiteral("incoming/%1.dcm").arg(++m_received));
        QDir().mkpath(QFileInfo(source).absolutePath());
        const QString uid = fixture.writeTo(source);
        importer.importFile(source);
        return uid;
    }
    QStringList receiveMany(int count)
    {
        QStringList uids;
        for (int i = 0; i < count; ++i)
            uids << receive();
        return uids;
    }
    // The pending files as the next iteration would take them.
    QList<StoreUpload::CandidateContext> pendingContexts(qint64 limit = 100)
    {
        QHash<QString, qint64> attempts;
        return StoreUploadRun::makeCandidateContexts(db->fetchPendingUploads(limit), attempts);
    }
    QList<GatewayLogEvent> eventsOf(GatewayLogAction action) const { return logger.eventsOf(action); }
    QStringList actionsWith(const QString& correlationId) const
    {
        QStringList actions;
        for (const GatewayLogEvent& event : logger.events()) {
            if (event.correlationId == correlationId)
                actions << event.action.rawValue();
        }
        return actions;
    }
    // Asks for an upload and waits until that many runs have finished.
    QList<QPair<QString, StoreUpload::RunSummary>> runsAfter(const QStringList& reasons, int runs = 1)
    {
        QSignalSpy finished(coordinator.get(), &StoreUploadCoordinator::runFinished);
        for (const QString& reason : reasons)
            coordinator->requestUpload(reason);
        eventually([&finished, runs] { return finished.count() >= runs; }, runs * std::chrono::seconds(20));
        EXPECT_EQ(finished.count(), runs);
        QList<QPair<QString, StoreUpload::RunSummary>> done;
        for (const QList<QVariant>& arguments : finished)
            done << qMakePair(arguments[0].toString(), arguments[1].value<StoreUpload::RunSummary>());
        return done;
    }
    qint64 imagesIn(int syncState)
    {
        return scalar(("SELECT count(*) FROM DicomImage WHERE syncState = " + std::to_string(syncState)).c_str());
    }
    // Records of files that are not in the store, by storage path.
    static QList<PendingImageUpload> pendingRecords(const QStringList& paths)
    {
        QList<PendingImageUpload> records;
        for (const QString& path : paths)
            records << PendingImageUpload{path, {}, QStringLiteral("/store/") + path, {}};
        return records;
    }
    static BrvStowInstanceOutcomes storedOnly(const QStringList& uids) { return {uids, {}, false}; }

private:
    int m_received = 0;
};
