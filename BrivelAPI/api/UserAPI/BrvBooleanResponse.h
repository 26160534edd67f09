#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// A reply of one switch: {"value": true|false}.
struct BrvBooleanResponse {
    bool value = false;

    static BrvBooleanResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<bool>(json.value(QStringLiteral("value")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("value"), value}}; }
    bool operator==(const BrvBooleanResponse&) const = default;
};
