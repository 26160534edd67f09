#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// Whether a share is archived or brought back, sent in the URL query: archived=true|false.
struct BrvMagicLinkArchieveRequest {
    bool archived = false;

    static auto jsonFields()
    {
        using R = BrvMagicLinkArchieveRequest;
        return std::tuple{BrvJsonField("archived", &R::archived)};
    }
    static BrvMagicLinkArchieveRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvMagicLinkArchieveRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvMagicLinkArchieveRequest&) const = default;
};
