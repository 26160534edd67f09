#pragma once

// The popover's view model over a store fixture, the scripted loopback cloud and a sign-in view model
// of its own; a test file that includes it registers CloudTestEnvironment. Every application
// notification posted is recorded.
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/Tray/BrivelGatewayMenuViewModel.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/App/ScriptedCloudFixture.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"

#include <QStringList>

class MenuFixture : public ScriptedCloudFixture<StoreFixture> {
protected:
    QObject observing;   // outlives the view models
    BrivelAuthViewModel auth{settings, notifications};
    QStringList posted;
    int aboutShown = 0;
    std::unique_ptr<BrivelGatewayMenuViewModel> model;

    void SetUp() override
    {
        ScriptedCloudFixture::SetUp();
        saveListenerForTests(defaults, 0, false);   // a port of the system's choosing
        for (const QString& name :
             {NotificationNames::openDashboard, NotificationNames::openSignIn, NotificationNames::openPreferences,
              NotificationNames::openBugReport, NotificationNames::openSetupWizard,
              NotificationNames::checkForUpdatesRequested}) {
            notifications.addObserver(name, &observing, [this, name](const QVariantMap&) { posted << name; });
        }
        model = makeModel();
    }
    void TearDown() override
    {
        model.reset();
        store->listenerService().stopListening();
        ScriptedCloudFixture::TearDown();
    }

    std::unique_ptr<BrivelGatewayMenuViewModel> makeModel()
    {
        using namespace std::chrono_literals;
        // Polls that never come round again within a test: each ping and check is one an opening asked for.
        return std::make_unique<BrivelGatewayMenuViewModel>(BrivelGatewayMenuViewModel::Parts{
            appState, auth, *store, settings, notifications, [this] { ++aboutShown; }, {1h, 1h}});
    }

    void completeSetup(bool completed)
    {
        settings.gatewaySetupCompleted = completed;
        settings.gatewaySetupVersion = completed ? 1 : 0;
    }
};
