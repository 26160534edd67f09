#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// Asks for verification codes by e-mail and by SMS in one call.
struct BrvSendConfirmationCodeRequest {
    QString email;
    QString phoneNumber;

    static BrvSendConfirmationCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("email"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("phoneNumber")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("email"), email},
                {QStringLiteral("phoneNumber"), phoneNumber}};
    }
    bool operator==(const BrvSendConfirmationCodeRequest&) const = default;
};
