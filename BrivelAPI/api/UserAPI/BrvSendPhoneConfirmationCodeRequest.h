#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// Asks the service to send a verification code by SMS.
struct BrvSendPhoneConfirmationCodeRequest {
    QString phoneNumber;

    static BrvSendPhoneConfirmationCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("phoneNumber")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("phoneNumber"), phoneNumber}}; }
    bool operator==(const BrvSendPhoneConfirmationCodeRequest&) const = default;
};
