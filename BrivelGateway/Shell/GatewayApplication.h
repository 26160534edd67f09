#pragma once

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/Updates/GatewayUpdaterService.h"
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/LocalStore/StartupCleanup.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupService.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "BrivelAPI/api/VersionsAPI/BrvVersionsAPI.h"
#include "KorUtils/Concurrency/SerialExecutor.h"

#include <QString>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

class UserDefaults;

// The one application object: main() makes it once the single-instance lock is held. It owns every
// service in the order they depend on each other (notification centre, settings, transfer log,
// storage area, database, application state, retention clean-up, the store with listener, manual
// import and upload coordinator, the sign-in view model, the updater and the version policy), then
// lists what an earlier run ended midway left behind and removes it in the background
// (StartupCleanup), and destroys them in reverse:
// the listener stopped, the queues and pools drained, the log written out. T::shared() returns its
// member while it exists. Lives on the GUI thread.
class GatewayApplication {
public:
    // What differs from the user's own application; a test keeps everything in a folder of its own.
    struct Options {
        std::optional<QString> defaultsPath;   // none: the user's settings file
        QString databasePath = DicomDB::defaultDatabasePath();
        QString storageRoot = LocalStorageArea::defaultStorageRoot();
        GatewayLogging* logger = nullptr;      // none: a transfer log of its own in the user's log folder
        bool announceOnNetwork = true;         // the listener announced through Avahi when the settings say so
        StoreUploadCoordinator::Collaborators uploads = {};   // the database, state and centre are always its own
        std::chrono::milliseconds uploadSpeedResetInterval = UploadSpeed::defaultResetInterval;
    };

    // The user's own. Both throw ApplicationMember's AlreadyBoundError while another application object exists.
    GatewayApplication();
    explicit GatewayApplication(Options options);
    ~GatewayApplication();
    GatewayApplication(const GatewayApplication&) = delete;
    GatewayApplication& operator=(const GatewayApplication&) = delete;

    UserDefaults& defaults() { return m_defaults; }
    NotificationCenter& notifications() { return m_notifications; }
    Settings& settings() { return m_settings; }
    GatewayLogging& logger() { return m_logger; }
    LocalStorageArea& storageArea() { return m_storageArea; }
    DicomDB& database() { return m_database; }
    DBService& dbService() { return m_dbService; }
    GatewayAppState& appState() { return m_appState; }
    GatewayAutoDeleteCleanupService& cleanupService() { return m_cleanupService; }
    Store& store() { return m_store; }
    BrivelAuthViewModel& authViewModel() { return m_authViewModel; }
    GatewayUpdaterService& updaterService() { return m_updaterService; }
    GatewayVersionPolicyService& versionPolicyService() { return m_versionPolicyService; }
    // What the clean-up of an earlier run's leftovers removed, once it is done.
    const std::shared_future<StartupCleanup::Result>& startupCleanupDone() const { return m_startupCleanupDone; }

private:
    template <typename T>
    using Binding = typename ApplicationMember<T>::Binding;

    Binding<GatewayApplication> m_only{*this, "GatewayApplication"};   // first: a second one makes nothing
    std::unique_ptr<UserDefaults> m_ownDefaults;
    UserDefaults& m_defaults;
    NotificationCenter m_notifications;
    Binding<NotificationCenter> m_notificationsBinding{m_notifications, "NotificationCenter"};
    Settings m_settings;
    Binding<Settings> m_settingsBinding{m_settings, "Settings"};
    std::unique_ptr<GatewayLogger> m_ownLogger;
    std::optional<Binding<GatewayLogger>> m_loggerBinding;
    GatewayLogging& m_logger;
    LocalStorageArea m_storageArea;
    Binding<LocalStorageArea> m_storageAreaBinding{m_storageArea, "LocalStorageArea"};
    DicomDB m_database;
    Binding<DicomDB> m_databaseBinding{m_database, "DicomDB"};
    DBService m_dbService;
    GatewayAppState m_appState;
    Binding<GatewayAppState> m_appStateBinding{m_appState, "GatewayAppState"};
    GatewayAutoDeleteCleanupService m_cleanupService;
    Binding<GatewayAutoDeleteCleanupService> m_cleanupServiceBinding{m_cleanupService,
                                                                      "GatewayAutoDeleteCleanupService"};
    Store m_store;
    Binding<Store> m_storeBinding{m_store, "Store"};
    BrivelAuthViewModel m_authViewModel{m_settings, m_notifications};
    Binding<BrivelAuthViewModel> m_authViewModelBinding{m_authViewModel, "BrivelAuthViewModel"};
    GatewayUpdaterService m_updaterService{m_settings, *m_appState.prompts(), m_logger};
    Binding<GatewayUpdaterService> m_updaterServiceBinding{m_updaterService, "GatewayUpdaterService"};
    GatewayVersionPolicyService m_versionPolicyService{std::make_shared<BrvVersionsAPI>(), m_updaterService, m_settings,
                                                       *m_appState.prompts(), m_logger};
    Binding<GatewayVersionPolicyService> m_versionPolicyServiceBinding{m_versionPolicyService,
                                                                        "GatewayVersionPolicyService"};
    std::shared_future<StartupCleanup::Result> m_startupCleanupDone;
    SerialExecutor m_startupCleanup{QStringLiteral("gateway.startupCleanup")};   // last: done before the rest goes
};
