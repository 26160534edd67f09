/*
 * Body of BrvUserAPI::verifyEmailConfirmationCode, posted to
 * api/users/verify-email-confirmation-code: the address and its code as two strings with
 * same-named keys in jsonFields; equality compares both.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// An e-mail verification code to check.
struct BrvVerifyEmailCodeRequest {
    QString email;
    QString emailCode;

    static auto jsonFields()
    {
        using R = BrvVerifyEmailCodeRequest;
        return std::tuple{BrvJsonField("email", &R::email),
                          BrvJsonField("emailCode", &R::emailCode)};
    }
    static BrvVerifyEmailCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvVerifyEmailCodeRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvVerifyEmailCodeRequest&) const = default;
};
