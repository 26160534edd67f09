/*
 * Holds a password-change body of three texts, each mapped by jsonFields to the key of the same
 * name.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// Changes the signed-in user's password. Sent unchanged: the service compares the two new ones.
struct BrvPasswordChangeRequest {
    QString currentPassword;
    QString newPassword;
    QString confirmNewPassword;

    static auto jsonFields()
    {
        using R = BrvPasswordChangeRequest;
        // The key order follows the field order, but the JSON text does not depend on it, since
        // QJsonObject keeps its keys sorted.
        return std::tuple{BrvJsonField("currentPassword", &R::currentPassword),
                          BrvJsonField("newPassword", &R::newPassword),
                          BrvJsonField("confirmNewPassword", &R::confirmNewPassword)};
    }
    static BrvPasswordChangeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvPasswordChangeRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Compares all three passwords, so two requests with the same new password but different
    // current ones are unequal.
    bool operator==(const BrvPasswordChangeRequest&) const = default;
};
