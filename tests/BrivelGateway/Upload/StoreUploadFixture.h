#pragma once

// An upload coordinator over a real local store of real DICOM files, with its events, clean-up
// requests and STOW calls recorded. The STOW side is a scripted uploader unless a test gives the
// coordinator the cloud client's own.
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPIProtocol.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupServicing.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Upload/StoreStowUploading.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/RecordingLogger.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <functional>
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

// One STOW request as the scripted uploader saw it.
struct StowCall {
    QStringList files;
    QString deviceId;
    bool multipart = false;
};

// Answers every request after a delay with what reply() says (all stored unless set), or throws it.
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

    Reply reply;
    std::function<std::chrono::milliseconds(const StowCall& call)> delay = [](const StowCall&) {
        return std::chrono::milliseconds(20);
    };
    std::function<void(const StowCall& call)> onCall;   // runs when a request begins
    QList<StowCall> calls;
    int inFlight = 0;
    int maxInFlight = 0;

private:
    QCoro::Task<BrvStowInstanceOutcomes> answer(StowCall call, BrvProgressCallback progress,
                                                BrvCancellationToken cancellation)
    {
        calls << call;
        maxInFlight = std::max(maxInFlight, ++inFlight);
        if (onCall)
            onCall(call);
        co_await QCoro::sleepFor(delay(call));
        if (progress)
            progress(1000, 1000);
        --inFlight;
        if (cancellation.isCancelled())
            throw BrvHttpClientError(BrvHttpClientError::Kind::explicitlyCancelled);
        co_return reply ? reply(call) : BrvStowInstanceOutcomes{{}, {}, true};
    }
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
    GatewayAppState appState{*db, notifications};
    DBService importer{*db};
    std::shared_ptr<ScriptedUploader> uploader = std::make_shared<ScriptedUploader>();
    std::optional<QString> token = QStringLiteral("token-for-tests");
    StoreUpload::ExecutionConfig config = StoreUpload::ExecutionConfig::make(2, 2, false, false, false);
    BrvBrivelCloudTermsStatusResponse termsStatus;
    int termsChecks = 0;   // status requests made
    std::chrono::milliseconds statusDelay{0};   // before the status arrives
    bool statusFails = false;
    std::unique_ptr<StoreUploadCoordinator> coordinator;

    void SetUp() override { coordinator = makeCoordinator(); }
    void TearDown() override { coordinator.reset(); }

    virtual StoreUploadCoordinator::Collaborators collaborators()
    {
        StoreUploadCoordinator::Collaborators made;
        made.database = db.get();
        made.appState = &appState;
        made.notifications = &notifications;
        made.uploader = uploader;
        made.termsAPI = [this] {
            return std::make_unique<ScriptedTermsAPI>([this]() -> QCoro::Task<BrvBrivelCloudTermsStatusResponse> {
                ++termsChecks;
                co_await QCoro::sleepFor(statusDelay);
                if (statusFails)
                    throw BrvTimeOutError();
                co_return termsStatus;
            });
        };
        made.token = [this] { return token; };
        made.executionConfig = [this] { return config; };
        made.deviceId = [] { return QStringLiteral("DEVICE-FOR-TESTS"); };
        return made;
    }
    std::unique_ptr<StoreUploadCoordinator> makeCoordinator()
    {
        return std::make_unique<StoreUploadCoordinator>(emitter, cleanup, collaborators());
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
        return StoreUploadCoordinator::makeCandidateContexts(db->fetchPendingUploads(limit), attempts);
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
        while (finished.count() < runs) {
            if (!finished.wait(20000))
                break;
        }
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
    static BrvStowInstanceOutcomes storedOnly(const QStringList& uids) { return {uids, {}, false}; }

private:
    int m_received = 0;
};
