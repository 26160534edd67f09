#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// Which device locations to list: true for the last half hour only. The key begins with a capital L.
struct BrvUserLocationFilter {
    bool LastHalfAnHour = false;

    static auto jsonFields()
    {
        using R = BrvUserLocationFilter;
        return std::tuple{BrvJsonField("LastHalfAnHour", &R::LastHalfAnHour)};
    }
    static BrvUserLocationFilter fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUserLocationFilter>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserLocationFilter&) const = default;
};
