#pragma once

#include "BrivelGateway/GatewayError.h"
#include "BrivelGateway/Import/StoreManualImportService.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class DBServiceProtocol;
class DCMNetServiceDelegate;
class GatewayAppState;
class GatewayAutoDeleteCleanupServicing;
class GatewayLogging;
class NotificationCenter;
class Settings;
class StoreListenerService;
class StoreLogEmitter;

// The composition root of the transfer pipeline: owns the listener, the manual import and the
// upload coordinator, wires them together, connects what they publish to the application state,
// and turns sign-in changes and an acceptance of the cloud's terms into upload requests.
class Store : public QObject {
    Q_OBJECT
public:
    class StoreStartupError : public GatewayError {
    public:
        using GatewayError::GatewayError;
    };

    // What the store is built from; the application object passes its own.
    struct Parts {
        GatewayLogging& logger;
        DBServiceProtocol& dbService;
        GatewayAutoDeleteCleanupServicing& cleanupService;
        GatewayAppState* appState;
        NotificationCenter& notifications;
        Settings& settings;
        DCMNetServiceDelegate* announcer;
        // Fields left empty: the application object's own, the execution mode and device id read from settings.
        StoreUploadCoordinator::Collaborators uploads = {};
        // Empty: the application's import panel.
        StoreManualImportService::PathChooser chooseImportPaths = {};
    };

    explicit Store(Parts parts, QObject* parent = nullptr);
    ~Store() override;

    // The application object's store; throws when there is none.
    static Store& shared();

    // Asks for an upload only once the first-time setup is complete; otherwise the request is dropped.
    void triggerUpload(const QString& reason);
    // Starts the listener and returns once it runs; throws StoreStartupError at once when the start
    // failed (with the listener's message) or the listener is not running (it is switched off). The
    // timeout only appears in the latter's message: the start is over when the listener returns.
    QCoro::Task<> startListenerAndWait(double timeoutSeconds);

    StoreLogEmitter& logEmitter() { return *m_logEmitter; }
    StoreListenerService& listenerService() { return *m_listenerService; }
    StoreManualImportService& manualImportService() { return *m_manualImportService; }
    StoreUploadCoordinator& uploadCoordinator() { return *m_uploadCoordinator; }

private:
    static StoreUploadCoordinator::Collaborators withSettings(StoreUploadCoordinator::Collaborators uploads,
                                                              Settings& settings);
    void publishTo(GatewayAppState& state);

    NotificationCenter& m_notifications;
    Settings& m_settings;
    std::unique_ptr<StoreLogEmitter> m_logEmitter;
    std::unique_ptr<StoreUploadCoordinator> m_uploadCoordinator;
    std::unique_ptr<StoreListenerService> m_listenerService;
    std::unique_ptr<StoreManualImportService> m_manualImportService;
    int m_authObserver = 0;
    int m_termsObserver = 0;
};
