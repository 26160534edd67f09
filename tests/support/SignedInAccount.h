#pragma once

#include "BrivelAPI/Common/NetworkSettings.h"
#include "tests/support/ApiTestServer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Stored credentials of user 42 and the loopback cloud's replies for its session check and account:
// the account with this workplace, or, with none, an account that does not load.
inline void signInAsUser42(QHash<QByteArray, ScriptedReply>& replies, const std::optional<QString>& workplace)
{
    NetworkSettings::setToken(QStringLiteral("token-A"));
    NetworkSettings::setUserId(42);
    replies.insert("/cloud/api/User/TokenExpiration", ScriptedReply::json(200, "{}"));
    if (!workplace) {
        replies.insert("/cloud/api/user/42", ScriptedReply::json(404, "{}"));
        return;
    }
    replies.insert("/cloud/api/user/42",
                   ScriptedReply::json(200, QStringLiteral(
                       R"({"id": 42, "createdDate": "c", "updatedDate": "u", "emailVerified": true, "features": [],
                       "role": {"id": 1, "name": "r"}, "status": "Active", "showNotifyPatientsFromDownload": false,
                       "isImportEnabled": true, "isBrivelEnabled": true, "workplaces": [], "workplace": "%1"})")
                                                .arg(*workplace)
                                                .toUtf8()));
}
