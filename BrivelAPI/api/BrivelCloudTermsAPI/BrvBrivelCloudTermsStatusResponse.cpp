/*
 * Reads and writes the terms status, where the accepted version, its time and the reason may be
 * missing.
 */
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsStatusResponse.h"

#include "BrivelAPI/Common/IsoDateText.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvBrivelCloudTermsStatusResponse BrvBrivelCloudTermsStatusResponse::fromJson(const QJsonObject& json)
{
    BrvBrivelCloudTermsStatusResponse status;
    status.requiresAcceptance = JsonCoding::decode<bool>(json.value(QStringLiteral("requiresAcceptance")));
    status.requiredVersion = JsonCoding::decode<QString>(json.value(QStringLiteral("requiredVersion")));
    status.userAcceptedVersion =
        JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("userAcceptedVersion")));
    // A null or missing time leaves acceptedAt empty; only a present value is parsed, so a reply
    // without an acceptance time still decodes.
    const QJsonValue acceptedAt = json.value(QStringLiteral("acceptedAt"));
    if (!acceptedAt.isNull() && !acceptedAt.isUndefined())
        status.acceptedAt = IsoDateText::decode(acceptedAt);
    status.reason = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("reason")));
    return status;
}

QJsonObject BrvBrivelCloudTermsStatusResponse::toJson() const
{
    // Both required keys are written every time, an empty version included.
    QJsonObject json{{QStringLiteral("requiresAcceptance"), requiresAcceptance},
                     {QStringLiteral("requiredVersion"), requiredVersion}};
    JsonCoding::insertIfPresent(json, QStringLiteral("userAcceptedVersion"), userAcceptedVersion);
    // The time is written only when set, as UTC without milliseconds, so a round trip keeps a
    // whole-second UTC time.
    if (acceptedAt)
        json.insert(QStringLiteral("acceptedAt"), acceptedAt->toUTC().toString(Qt::ISODate));
    JsonCoding::insertIfPresent(json, QStringLiteral("reason"), reason);
    return json;
}
