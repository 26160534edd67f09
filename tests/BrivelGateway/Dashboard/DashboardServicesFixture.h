#pragma once

// The services a dashboard card is made from, over a store fixture: its state, store, settings and
// notifications, a sign-in view model of its own, and study windows that only count their openings. The
// listener is saved switched off on a port of the system's choosing, and the first-time setup done.
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"

class DashboardServicesFixture : public StoreFixture {
protected:
    BrivelAuthViewModel auth{settings, notifications};
    int localStudiesOpened = 0;
    int cloudStudiesOpened = 0;

    void SetUp() override
    {
        StoreFixture::SetUp();
        saveListenerForTests(defaults, 0, false);
        completeSetup(true);
    }
    void TearDown() override { store->listenerService().stopListening(); }

    DashboardServices services()
    {
        return {appState, auth, *store, settings, notifications, [this] { ++localStudiesOpened; },
                [this] { ++cloudStudiesOpened; }};
    }
    void completeSetup(bool completed)
    {
        settings.gatewaySetupCompleted = completed;
        settings.gatewaySetupVersion = completed ? 1 : 0;
    }
};
