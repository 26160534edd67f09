/*
 * Builds, reads and writes the body of a terms acceptance; the constructor fixes the client time
 * as wire text once, and JSON decoding restores that text unchanged.
 */
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAcceptRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvBrivelCloudTermsAcceptRequest::BrvBrivelCloudTermsAcceptRequest(QString version, const QDateTime& clientTimestamp,
                                                                   QString deviceUID, QString deviceName,
                                                                   QString osVersion, QString brivelVersion)
    : version(std::move(version)),
      deviceUID(std::move(deviceUID)),
      deviceName(std::move(deviceName)),
      osVersion(std::move(osVersion)),
      brivelVersion(std::move(brivelVersion)),
      clientTimestamp(timestampText(clientTimestamp))
{
}

// toUTC comes first so the "Z" is true; a local time of 10:30:00.250 at UTC+2 is written as
// 08:30:00.250Z.
QString BrvBrivelCloudTermsAcceptRequest::timestampText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

BrvBrivelCloudTermsAcceptRequest BrvBrivelCloudTermsAcceptRequest::fromJson(const QJsonObject& json)
{
    // Only member functions reach the blank constructor, so outside code must pass a real
    // QDateTime.
    BrvBrivelCloudTermsAcceptRequest request;
    request.version = JsonCoding::decode<QString>(json.value(QStringLiteral("version")));
    request.deviceUID = JsonCoding::decode<QString>(json.value(QStringLiteral("deviceUID")));
    request.deviceName = JsonCoding::decode<QString>(json.value(QStringLiteral("deviceName")));
    request.osVersion = JsonCoding::decode<QString>(json.value(QStringLiteral("osVersion")));
    request.brivelVersion = JsonCoding::decode<QString>(json.value(QStringLiteral("brivelVersion")));
    // The timestamp is kept as received text and not reparsed, so whatever form the JSON holds
    // survives a round trip.
    request.clientTimestamp = JsonCoding::decode<QString>(json.value(QStringLiteral("clientTimestamp")));
    return request;
}

QJsonObject BrvBrivelCloudTermsAcceptRequest::toJson() const
{
    // All six keys are written on every call, empty strings included.
    return {{QStringLiteral("version"), version},
            {QStringLiteral("deviceUID"), deviceUID},
            {QStringLiteral("deviceName"), deviceName},
            {QStringLiteral("osVersion"), osVersion},
            {QStringLiteral("brivelVersion"), brivelVersion},
            {QStringLiteral("clientTimestamp"), clientTimestamp}};
}
