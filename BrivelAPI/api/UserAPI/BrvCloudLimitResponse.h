#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// The user's cloud storage allowance and how much of it is used, in kilobytes.
struct BrvCloudLimitResponse {
    float allowanceInKb = 0;
    float usedBrivelCloudDataInKb = 0;

    static BrvCloudLimitResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<float>(json.value(QStringLiteral("allowanceInKb"))),
                JsonCoding::decode<float>(json.value(QStringLiteral("usedBrivelCloudDataInKb")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("allowanceInKb"), JsonCoding::encode(allowanceInKb)},
                {QStringLiteral("usedBrivelCloudDataInKb"), JsonCoding::encode(usedBrivelCloudDataInKb)}};
    }
    bool operator==(const BrvCloudLimitResponse&) const = default;
};
