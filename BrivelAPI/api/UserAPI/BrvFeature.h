#pragma once

#include "BrivelAPI/Common/BrvFeaturePermissionType.h"
#include "BrivelAPI/api/UserAPI/BrvFeatureType.h"

#include <QJsonObject>
#include <QList>

// What the user may do with one feature.
struct BrvFeature {
    BrvFeatureType feature = BrvFeatureType::profile;
    QList<BrvFeaturePermissionType> permissions;

    // A feature name that is missing, null or unknown reads as the profile; a permission outside the
    // four fails the decoding. Throws JsonDecodingError.
    static BrvFeature fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const BrvFeature&) const = default;
};
