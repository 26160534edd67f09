/*
 * Holds the one address a code goes to, encoded under "email" through jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// Asks the service to send an e-mail verification code.
struct BrvSendEmailConfirmationCodeRequest {
    // Sent unaltered; an empty address is not rejected here.
    QString email;

    static auto jsonFields()
    {
        using R = BrvSendEmailConfirmationCodeRequest;
        return std::tuple{BrvJsonField("email", &R::email)};
    }
    static BrvSendEmailConfirmationCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSendEmailConfirmationCodeRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Two requests are equal when their addresses match exactly, letter case included.
    bool operator==(const BrvSendEmailConfirmationCodeRequest&) const = default;
};
