#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// The e-mail code and the phone code to check in one call.
struct BrvVerifyConfirmationCodeRequest {
    QString email;
    QString emailCode;
    QString phone;
    QString phoneCode;

    static BrvVerifyConfirmationCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("email"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("emailCode"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("phone"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("phoneCode")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("email"), email},
                {QStringLiteral("emailCode"), emailCode},
                {QStringLiteral("phone"), phone},
                {QStringLiteral("phoneCode"), phoneCode}};
    }
    bool operator==(const BrvVerifyConfirmationCodeRequest&) const = default;
};
