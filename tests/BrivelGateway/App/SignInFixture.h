#pragma once

// The sign-in sheet's world: a sign-in model of its own over private settings, the shared prompts,
// and the loopback cloud scripted by the test, nobody signed in at first. A test file that includes it
// registers CloudTestEnvironment.
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "tests/BrivelGateway/App/ScriptedCloudFixture.h"
#include "tests/support/TestHome.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

class SignInWorld : public ::testing::Test {
protected:
    TestHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    Settings settings{defaults};
    NotificationCenter notifications;
    BrivelAuthViewModel auth{settings, notifications};
    GatewayPrompts prompts;
};

class SignInFixture : public ScriptedCloudFixture<SignInWorld> {
protected:
    inline static const QByteArray login = "/cloud/api/authentication/login";

    // The cloud accepts the credentials, and the account it loads has this workplace (none: it does not load).
    void acceptSignIn(const std::optional<QString>& workplace)
    {
        replies.insert(login, ScriptedReply::json(200, R"({"bearer":"token-B","userId":42})"));
        signInAsUser42(replies, workplace);
        NetworkSettings::setToken(std::nullopt);   // stored by the sign-in itself
    }
    void refuseSignIn(const QByteArray& message)
    {
        replies.insert(login, ScriptedReply::json(400, R"({"errorCode":900,"message":")" + message + R"("})"));
    }
    // The body of the test's first login request.
    QJsonObject loginBody() const
    {
        for (const RecordedRequest& request : server().requests().mid(firstRequest)) {
            if (request.target == login)
                return QJsonDocument::fromJson(request.body).object();
        }
        return {};
    }
};
