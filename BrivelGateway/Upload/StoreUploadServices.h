#pragma once

#include "BrivelAPI/Common/BrvRetryPolicy.h"
#include "BrivelGateway/Upload/StoreUploadCandidatePreparer.h"
#include "BrivelGateway/Upload/StoreUploadCopyFolder.h"
#include "BrivelGateway/Upload/StoreUploadExecution.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "BrivelGateway/Upload/StoreUploadRefusedToken.h"
#include "BrivelGateway/Upload/StoreUploadResumeSchedule.h"
#include "BrivelGateway/Upload/StoreUploadStowAttempts.h"
#include "BrivelGateway/Upload/StoreUploadTermsCheck.h"

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class DicomDB;
class GatewayAutoDeleteCleanupServicing;
class NotificationCenter;
class StoreLogEmitter;
class StoreStowUploading;

// The pieces upload runs work with, made once for a coordinator: the workers, preparation, STOW
// attempts, the terms check and the execution modes, with the collaborators they talk to. Held by
// the coordinator and by each run it starts, so a run that outlives its coordinator still holds
// what it works with. Lives on the GUI thread.
class StoreUploadServices {
public:
    // The stored cloud token; called on a worker, since a first read may reach the keyring.
    using TokenProvider = std::function<std::optional<QString>()>;
    using ConfigProvider = std::function<StoreUpload::ExecutionConfig()>;

    // What the uploads talk to besides the log and the clean-up; what is left empty is the application
    // object's own (its database and notification centre, STOW through the cloud client with its
    // retry policy, the cloud's terms endpoint, the stored token, the settings, the converter writing
    // into the copy folder, the steady clock, the event loop's timers).
    struct Collaborators {
        DicomDB* database = nullptr;
        NotificationCenter* notifications = nullptr;
        std::shared_ptr<StoreStowUploading> uploader;
        std::optional<BrvRetryPolicy> retryPolicy;   // of the cloud client's STOW; not used with an uploader
        StoreUploadTermsCheck::TermsAPIFactory termsAPI;
        TokenProvider token;
        ConfigProvider executionConfig;
        StoreUploadStowAttempts::DeviceIdProvider deviceId;
        StoreUploadCandidatePreparer::Converter converter;
        StoreUploadRefusedToken::Clock clock;   // when a refused token may be sent again
        OneShotTimer::Factory timers;   // the coordinator's waits before it starts a run by itself
        StoreUploadResumeSchedule::Delays resumeDelays = {};
    };
    // What the uploads tell the rest of the application; called on the GUI thread.
    struct Outputs {
        StoreUploadStowAttempts::ThroughputSink uploadThroughput;
        std::function<void()> recordsChanged;   // upload states in the local store changed
        std::function<void()> authenticationRefused;   // the cloud refused the stored token
    };

    StoreUploadServices(StoreLogEmitter& log, GatewayAutoDeleteCleanupServicing& cleanup, Collaborators collaborators,
                        Outputs outputs);
    StoreUploadServices(const StoreUploadServices&) = delete;
    StoreUploadServices& operator=(const StoreUploadServices&) = delete;

    StoreLogEmitter& log() const { return m_log; }
    GatewayAutoDeleteCleanupServicing& cleanup() const { return m_cleanup; }
    DicomDB& database() const { return m_database; }
    QThreadPool& workers() { return m_workers; }
    StoreUploadCandidatePreparer& preparer() { return m_preparer; }
    StoreUploadTermsCheck& terms() { return m_terms; }
    StoreUploadStowAttempts& attempts() { return m_attempts; }
    StoreUploadExecution& execution() { return m_execution; }
    // Read afresh on every call.
    StoreUpload::ExecutionConfig executionConfig() const { return m_executionConfig(); }
    const TokenProvider& token() const { return m_token; }
    StoreUploadRefusedToken& refusedToken() { return m_refusedToken; }
    const StoreUploadCopyFolder& copyFolder() const { return m_copyFolder; }
    void recordsChanged() const;
    void authenticationRefused() const;

private:
    StoreLogEmitter& m_log;
    GatewayAutoDeleteCleanupServicing& m_cleanup;
    DicomDB& m_database;
    TokenProvider m_token;
    ConfigProvider m_executionConfig;
    Outputs m_outputs;
    StoreUploadCopyFolder m_copyFolder;
    StoreUploadRefusedToken m_refusedToken;
    StoreUploadCandidatePreparer m_preparer;
    StoreUploadTermsCheck m_terms;
    StoreUploadStowAttempts m_attempts;
    StoreUploadExecution m_execution;
    QThreadPool m_workers;   // database calls, conversion and file work; last: drained first
};
