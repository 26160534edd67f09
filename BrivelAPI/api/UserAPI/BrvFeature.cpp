/*
 * Reads and writes one feature grant by hand, so that an unrecognised feature name falls back to
 * the profile instead of failing.
 */
#include "BrivelAPI/api/UserAPI/BrvFeature.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvFeature BrvFeature::fromJson(const QJsonObject& json)
{
    BrvFeature feature;
    const QJsonValue name = json.value(QStringLiteral("feature"));
    feature.feature = BrvFeatureType::fromRawValue(name.toString()).value_or(BrvFeatureType::profile);
    feature.permissions =
        JsonCoding::decode<QList<BrvFeaturePermissionType>>(json.value(QStringLiteral("permissions")));
    return feature;
}

QJsonObject BrvFeature::toJson() const
{
    // Writes the case's own text, so a name read as the profile comes back as the profile's text,
    // not the one received.
    return {{QStringLiteral("feature"), feature.toJson()},
            {QStringLiteral("permissions"), JsonCoding::encode(permissions)}};
}
