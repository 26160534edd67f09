#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// A user's id as a request body: {"userId": n}. No call sends it today.
struct BrvGenerateMagicLinkRequest {
    qint64 userId = 0;

    static auto jsonFields()
    {
        using R = BrvGenerateMagicLinkRequest;
        return std::tuple{BrvJsonField("userId", &R::userId)};
    }
    static BrvGenerateMagicLinkRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvGenerateMagicLinkRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvGenerateMagicLinkRequest&) const = default;
};
