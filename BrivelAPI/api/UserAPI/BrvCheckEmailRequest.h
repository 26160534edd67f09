#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// Asks whether an e-mail address is known.
struct BrvCheckEmailRequest {
    QString email;

    static BrvCheckEmailRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("email")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("email"), email}}; }
    bool operator==(const BrvCheckEmailRequest&) const = default;
};
