#pragma once

// The services a dashboard card is made from, over a store fixture: its state, store, settings and
// notifications, a sign-in view model of its own and the two study windows, never shown. The
// listener is saved switched off on a port of the system's choosing, and the first-time setup done.
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/Browsers/BrivelCloudStudiesWindowController.h"
#include "BrivelGateway/Browsers/LocalStudiesWindowController.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"

class DashboardServicesFixture : public StoreFixture {
protected:
    BrivelAuthViewModel auth{settings, notifications};
    LocalStudiesWindowController localStudies;
    BrivelCloudStudiesWindowController cloudStudies;

    void SetUp() override
    {
        StoreFixture::SetUp();
        saveListenerForTests(defaults, 0, false);
        completeSetup(true);
    }
    void TearDown() override { store->listenerService().stopListening(); }

    DashboardServices services()
    {
        return {appState, auth, *store, settings, notifications, localStudies, cloudStudies};
    }
    void completeSetup(bool completed)
    {
        settings.gatewaySetupCompleted = completed;
        settings.gatewaySetupVersion = completed ? 1 : 0;
    }
};
