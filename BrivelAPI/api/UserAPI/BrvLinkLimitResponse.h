#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>

// The user's allowance for sharing by link and how much of it is used, in kilobytes.
struct BrvLinkLimitResponse {
    float allowanceInKb = 0;
    float usedMagicLinkDataInKb = 0;

    static BrvLinkLimitResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<float>(json.value(QStringLiteral("allowanceInKb"))),
                JsonCoding::decode<float>(json.value(QStringLiteral("usedMagicLinkDataInKb")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("allowanceInKb"), JsonCoding::encode(allowanceInKb)},
                {QStringLiteral("usedMagicLinkDataInKb"), JsonCoding::encode(usedMagicLinkDataInKb)}};
    }
    bool operator==(const BrvLinkLimitResponse&) const = default;
};
