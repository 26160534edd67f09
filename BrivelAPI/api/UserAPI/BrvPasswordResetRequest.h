#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// Sets a forgotten password with the reset code; the keys begin with a capital letter.
struct BrvPasswordResetRequest {
    QString Email;
    QString EmailCode;
    QString Password;
    QString ConfirmPassword;

    static BrvPasswordResetRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("Email"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("EmailCode"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("Password"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("ConfirmPassword")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("Email"), Email},
                {QStringLiteral("EmailCode"), EmailCode},
                {QStringLiteral("Password"), Password},
                {QStringLiteral("ConfirmPassword"), ConfirmPassword}};
    }
    bool operator==(const BrvPasswordResetRequest&) const = default;
};
