/*
 * Body of BrvUserAPI::verifyConfirmationCode, posted to api/users/verify-confirmation-codes: an
 * e-mail address and a phone number, each with the code to check against it. The four strings map
 * to same-named JSON keys through jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// The e-mail code and the phone code to check in one call.
struct BrvVerifyConfirmationCodeRequest {
    QString email;
    QString emailCode;
    QString phone;
    QString phoneCode;

    static auto jsonFields()
    {
        using R = BrvVerifyConfirmationCodeRequest;
        return std::tuple{BrvJsonField("email", &R::email),
                          BrvJsonField("emailCode", &R::emailCode),
                          BrvJsonField("phone", &R::phone),
                          BrvJsonField("phoneCode", &R::phoneCode)};
    }
    static BrvVerifyConfirmationCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvVerifyConfirmationCodeRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvVerifyConfirmationCodeRequest&) const = default;
};
