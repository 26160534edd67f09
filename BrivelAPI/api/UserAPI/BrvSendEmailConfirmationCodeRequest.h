#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// Asks the service to send an e-mail verification code.
struct BrvSendEmailConfirmationCodeRequest {
    QString email;

    static BrvSendEmailConfirmationCodeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("email")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("email"), email}}; }
    bool operator==(const BrvSendEmailConfirmationCodeRequest&) const = default;
};
