#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// Whether the signed-in user may import studies.
struct BrvUserImportIsAllowedResponse {
    bool isImportAllowed = false;

    static BrvUserImportIsAllowedResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<bool>(json.value(QStringLiteral("isImportAllowed")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("isImportAllowed"), isImportAllowed}}; }
    bool operator==(const BrvUserImportIsAllowedResponse&) const = default;
};
