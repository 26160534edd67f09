/*
 * Builds and reads the body of a terms refusal.
 */
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsDeclineRequest.h"

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAcceptRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

// Borrowing the acceptance's formatter keeps both bodies' timestamps in one UTC millisecond form.
BrvBrivelCloudTermsDeclineRequest::BrvBrivelCloudTermsDeclineRequest(QString version, const QDateTime& clientTimestamp)
    : version(std::move(version)), clientTimestamp(BrvBrivelCloudTermsAcceptRequest::timestampText(clientTimestamp))
{
}

BrvBrivelCloudTermsDeclineRequest BrvBrivelCloudTermsDeclineRequest::fromJson(const QJsonObject& json)
{
    // Reached only from inside the type, as the blank constructor is private; the timestamp text
    // is kept unparsed.
    BrvBrivelCloudTermsDeclineRequest request;
    request.version = JsonCoding::decode<QString>(json.value(QStringLiteral("version")));
    request.clientTimestamp = JsonCoding::decode<QString>(json.value(QStringLiteral("clientTimestamp")));
    return request;
}
