#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// The body with which a user's magic link is generated or validated: {"magicLink": "..."}.
struct BrvUpdateMagicLinkRequest {
    QString magicLink;

    static auto jsonFields()
    {
        using R = BrvUpdateMagicLinkRequest;
        return std::tuple{BrvJsonField("magicLink", &R::magicLink)};
    }
    static BrvUpdateMagicLinkRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUpdateMagicLinkRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUpdateMagicLinkRequest&) const = default;
};
