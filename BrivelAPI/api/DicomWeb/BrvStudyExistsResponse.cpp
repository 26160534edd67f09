/*
 * Converts the study-exists reply to and from JSON under the same two keys, so toJson's output
 * decodes back through fromJson.
 */
#include "BrivelAPI/api/DicomWeb/BrvStudyExistsResponse.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvStudyExistsResponse BrvStudyExistsResponse::fromJson(const QJsonObject& json)
{
    return {JsonCoding::decode<QString>(json.value(QStringLiteral("studyInstanceUid"))),
            JsonCoding::decode<bool>(json.value(QStringLiteral("exists")))};
}

QJsonObject BrvStudyExistsResponse::toJson() const
{
    return {{QStringLiteral("studyInstanceUid"), studyInstanceUid}, {QStringLiteral("exists"), exists}};
}
