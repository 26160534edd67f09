#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// When the stored token expires, as the service wrote it; never read as a date.
struct BrvTokenExpirationResponse {
    QString expirationDate;

    static BrvTokenExpirationResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("expirationDate")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("expirationDate"), expirationDate}}; }
    bool operator==(const BrvTokenExpirationResponse&) const = default;
};
