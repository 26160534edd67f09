#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// A request body of one switch: {"value": true|false}.
struct BrvBooleanRequest {
    bool value = false;

    static BrvBooleanRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<bool>(json.value(QStringLiteral("value")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("value"), value}}; }
    bool operator==(const BrvBooleanRequest&) const = default;
};
