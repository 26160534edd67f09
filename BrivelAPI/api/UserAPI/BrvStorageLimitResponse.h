#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// The storage used, in kilobytes.
struct BrvStorageLimitResponse {
    float usedStorageInKb = 0;

    static BrvStorageLimitResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<float>(json.value(QStringLiteral("usedStorageInKb")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("usedStorageInKb"), JsonCoding::encode(usedStorageInKb)}}; }
    bool operator==(const BrvStorageLimitResponse&) const = default;
};
