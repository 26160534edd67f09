#pragma once

#include "KorUtils/KorUtilsError.h"

#include <QJsonObject>
#include <QJsonValue>

// The reply of an endpoint whose reply carries nothing the client uses: any JSON object, and an
// empty body, reads as it; any other JSON value (an array, a number, null) does not.
struct BrvEmptyResponse {
    QJsonObject toJson() const { return {}; }
    static BrvEmptyResponse fromJson(const QJsonValue& json)
    {
        if (!json.isObject())
            throw JsonDecodingError(QStringLiteral("Expected to decode Dictionary."));
        return {};
    }
    bool operator==(const BrvEmptyResponse&) const = default;
};
