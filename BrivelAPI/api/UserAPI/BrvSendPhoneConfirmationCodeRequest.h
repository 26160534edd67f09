/*
 * Holds the number a code should go to by SMS, carried under the key "phoneNumber" in both
 * directions.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// Asks the service to send a verification code by SMS.
struct BrvSendPhoneConfirmationCodeRequest {
    // Sent as typed; nothing here normalises spacing or a country prefix.
    QString phoneNumber;

    static auto jsonFields()
    {
        using R = BrvSendPhoneConfirmationCodeRequest;
        return std::tuple{BrvJsonField("phoneNumber", &R::phoneNumber)};
    }
    static BrvSendPhoneConfirmationCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSendPhoneConfirmationCodeRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Equality compares the number text exactly.
    bool operator==(const BrvSendPhoneConfirmationCodeRequest&) const = default;
};
