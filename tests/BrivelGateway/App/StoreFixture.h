#pragma once

// A store over the fixture's database, with a recording transfer log, no retention clean-up and
// uploads that find nobody signed in (unless a test reads the keyring); its listener binds loopback only.
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupServicing.h"
#include "BrivelGateway/Settings/Settings.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/RecordingLogger.h"

class StoreFixture : public DicomDBFixture {
protected:
    class NoCleanup final : public GatewayAutoDeleteCleanupServicing {
    public:
        void requestCleanup(QString, std::optional<QString>) override {}
    };

    RecordingLogger logger;
    DBService dbService{*db};
    NoCleanup cleanup;
    Settings settings{defaults};
    GatewayAppState appState{*db, notifications};
    std::unique_ptr<Store> store;
    StoreManualImportService::PathChooser chooseImportPaths;   // the import panel's answers; set before SetUp
    // Signed out: a run ends at once. Empty: the token stored in the keyring. Set before SetUp.
    StoreUploadServices::TokenProvider uploadToken = [] { return std::optional<QString>(); };

    void SetUp() override
    {
        StoreUploadCoordinator::Collaborators uploads;
        uploads.database = db.get();
        uploads.notifications = &notifications;
        uploads.token = uploadToken;
        store = std::make_unique<Store>(Store::Parts{logger, dbService, cleanup, &appState, notifications, settings,
                                                     nullptr, uploads, chooseImportPaths});
        store->listenerService().setBindAddress(QStringLiteral("127.0.0.1"));
    }
};
