#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// An e-mail verification code to check.
struct BrvVerifyEmailCodeRequest {
    QString email;
    QString emailCode;

    static BrvVerifyEmailCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("email"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("emailCode")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("email"), email}, {QStringLiteral("emailCode"), emailCode}}; }
    bool operator==(const BrvVerifyEmailCodeRequest&) const = default;
};
