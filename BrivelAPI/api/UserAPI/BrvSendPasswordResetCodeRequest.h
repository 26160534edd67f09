#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// Asks for a password-reset code by e-mail.
struct BrvSendPasswordResetCodeRequest {
    QString email;

    static BrvSendPasswordResetCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("email")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("email"), email}}; }
    bool operator==(const BrvSendPasswordResetCodeRequest&) const = default;
};
