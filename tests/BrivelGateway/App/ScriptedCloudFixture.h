#pragma once

// A fixture on top of another whose loopback cloud answers the ping and the account requests as the
// test scripts them (404 for what is not scripted), nobody signed in at first; a test file that
// includes it registers CloudTestEnvironment.
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/SignedInAccount.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

template <typename Base>
class ScriptedCloudFixture : public Base {
protected:
    inline static const QByteArray ping = "/cloud/api/status/ping";
    inline static const QByteArray expiry = "/cloud/api/User/TokenExpiration";
    inline static const QByteArray user42 = "/cloud/api/user/42";
    inline static const QByteArray logout = "/cloud/api/authentication/logout";

    QHash<QByteArray, ScriptedReply> replies;
    qsizetype firstRequest = 0;

    void SetUp() override
    {
        Base::SetUp();
        NetworkSettings::setToken(std::nullopt);
        replies.insert(ping, ScriptedReply::json(200, "{}"));
        server().setHandler([this](const RecordedRequest& request) {
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
        firstRequest = server().requests().size();
    }
    void TearDown() override
    {
        BrivelAPI::webSocketManager()->stop();
        server().setHandler({});
        Base::TearDown();
    }

    // The ping fails with a long explanation, as a maintenance notice does; returns the explanation.
    QString failPingsWithALongExplanation()
    {
        const QString message = QStringLiteral(
            "The service is down for scheduled maintenance from 02:00 to 04:00 UTC while the storage cluster is upgraded "
            "(https://status.example.invalid/incidents/2026-12-14-storage). Uploads wait on this computer meanwhile.");
        replies[ping] = ScriptedReply::json(500, QJsonDocument(QJsonObject{{QStringLiteral("errorCode"), 10302},
                                                                           {QStringLiteral("message"), message}})
                                                     .toJson(QJsonDocument::Compact));
        return message;
    }

    // Stored credentials, with the account's reply: a workplace of that name, or none loaded.
    void signInAs(std::optional<QString> workplace) { signInAsUser42(replies, workplace); }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    // The targets of this test's REST requests, in order.
    QList<QByteArray> targets() const { return server().restTargets(firstRequest); }
};
