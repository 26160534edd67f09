/*
 * Holds both contact details for a single request, each encoded under its member's name through
 * jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// Asks for verification codes by e-mail and by SMS in one call.
struct BrvSendConfirmationCodeRequest {
    QString email;
    // Sent as given; the number's format is not checked here.
    QString phoneNumber;

    static auto jsonFields()
    {
        using R = BrvSendConfirmationCodeRequest;
        return std::tuple{BrvJsonField("email", &R::email),
                          BrvJsonField("phoneNumber", &R::phoneNumber)};
    }
    static BrvSendConfirmationCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSendConfirmationCodeRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Two requests are equal only when both the address and the number match.
    bool operator==(const BrvSendConfirmationCodeRequest&) const = default;
};
