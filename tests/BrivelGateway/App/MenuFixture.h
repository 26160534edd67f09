#pragma once

// The popover's view model over a store fixture, the loopback cloud and a sign-in view model of its
// own; a test file that includes it registers CloudTestEnvironment. The cloud answers the ping and
// the account requests as the test scripts them; every application notification posted is recorded.
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/BrivelGatewayMenuViewModel.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/SignedInAccount.h"

#include <QHash>
#include <QStringList>

class MenuFixture : public StoreFixture {
protected:
    inline static const QByteArray ping = "/cloud/api/status/ping";
    inline static const QByteArray expiry = "/cloud/api/User/TokenExpiration";
    inline static const QByteArray user42 = "/cloud/api/user/42";
    inline static const QByteArray logout = "/cloud/api/authentication/logout";

    QObject observing;   // outlives the view models
    BrivelAuthViewModel auth{settings, notifications};
    QHash<QByteArray, ScriptedReply> replies;
    QStringList posted;
    int aboutShown = 0;
    qsizetype firstRequest = 0;
    std::unique_ptr<BrivelGatewayMenuViewModel> model;

    void SetUp() override
    {
        StoreFixture::SetUp();
        saveListenerForTests(defaults, 0, false);   // a port of the system's choosing
        NetworkSettings::setToken(std::nullopt);
        replies.insert(ping, ScriptedReply::json(200, "{}"));
        server().setHandler([this](const RecordedRequest& request) {
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
        firstRequest = server().requests().size();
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
        BrivelAPI::webSocketManager()->stop();
        server().setHandler({});
    }

    std::unique_ptr<BrivelGatewayMenuViewModel> makeModel()
    {
        using namespace std::chrono_literals;
        // Polls that never come round again within a test: each ping and check is one an opening asked for.
        return std::make_unique<BrivelGatewayMenuViewModel>(BrivelGatewayMenuViewModel::Parts{
            appState, auth, *store, settings, notifications, [this] { ++aboutShown; }, {1h, 1h}});
    }
    // Stored credentials, with the account's reply: a workplace of that name, or none loaded.
    void signInAs(std::optional<QString> workplace) { signInAsUser42(replies, workplace); }

    void completeSetup(bool completed)
    {
        settings.gatewaySetupCompleted = completed;
        settings.gatewaySetupVersion = completed ? 1 : 0;
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    // The targets of this test's REST requests, in order.
    QList<QByteArray> targets() const { return server().restTargets(firstRequest); }
};
