#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// A storage limit with the data used by shared links and by the cloud, in kilobytes.
struct BrvCloudStorageLimitResponse {
    float limitInKb = 0;
    float usedMagicLinkDataInKb = 0;
    float usedBrivelCloudDataInKb = 0;

    static BrvCloudStorageLimitResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<float>(json.value(QStringLiteral("limitInKb"))),
                JsonCoding::decode<float>(json.value(QStringLiteral("usedMagicLinkDataInKb"))),
                JsonCoding::decode<float>(json.value(QStringLiteral("usedBrivelCloudDataInKb")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("limitInKb"), JsonCoding::encode(limitInKb)},
                {QStringLiteral("usedMagicLinkDataInKb"), JsonCoding::encode(usedMagicLinkDataInKb)},
                {QStringLiteral("usedBrivelCloudDataInKb"), JsonCoding::encode(usedBrivelCloudDataInKb)}};
    }
    bool operator==(const BrvCloudStorageLimitResponse&) const = default;
};
