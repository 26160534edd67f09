/*
 * Reads and writes one terms version, with its publication time passed through IsoDateText on the
 * way in.
 */
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsResponse.h"

#include "BrivelAPI/Common/IsoDateText.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvBrivelCloudTermsResponse BrvBrivelCloudTermsResponse::fromJson(const QJsonObject& json)
{
    // Values fill members in declaration order.
    return {JsonCoding::decode<QString>(json.value(QStringLiteral("version"))),
            IsoDateText::decode(json.value(QStringLiteral("publishedAt"))),
            JsonCoding::decode<QString>(json.value(QStringLiteral("text"))),
            JsonCoding::decode<bool>(json.value(QStringLiteral("isActive")))};
}

QJsonObject BrvBrivelCloudTermsResponse::toJson() const
{
    // publishedAt is converted to UTC and written without milliseconds, so 10:30:15.500 at UTC+2
    // becomes 08:30:15Z.
    return {{QStringLiteral("version"), version},
            {QStringLiteral("publishedAt"), publishedAt.toUTC().toString(Qt::ISODate)},
            {QStringLiteral("text"), text},
            {QStringLiteral("isActive"), isActive}};
}
