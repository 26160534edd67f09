/*
 * Carries a reply holding a single boolean, mapped through jsonFields to the key "value" for both
 * decoding and encoding.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// A reply of one switch: {"value": true|false}.
struct BrvBooleanResponse {
    // False only until a reply is decoded into it.
    bool value = false;

    static auto jsonFields()
    {
        using R = BrvBooleanResponse;
        return std::tuple{BrvJsonField("value", &R::value)};
    }
    static BrvBooleanResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvBooleanResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvBooleanResponse&) const = default;
};
