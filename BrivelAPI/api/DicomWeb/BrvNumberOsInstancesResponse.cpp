/*
 * Decodes and encodes the instance count by hand instead of through a field table. It reads
 * "studyInstanceUid" and "numberOfInstances" with JsonCoding, which throws JsonDecodingError on a
 * missing or wrongly typed value.
 */
#include "BrivelAPI/api/DicomWeb/BrvNumberOsInstancesResponse.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvNumberOsInstancesResponse BrvNumberOsInstancesResponse::fromJson(const QJsonObject& json)
{
    return {JsonCoding::decode<QString>(json.value(QStringLiteral("studyInstanceUid"))),
            JsonCoding::decode<qint64>(json.value(QStringLiteral("numberOfInstances")))};
}

QJsonObject BrvNumberOsInstancesResponse::toJson() const
{
    return {{QStringLiteral("studyInstanceUid"), studyInstanceUid},
            {QStringLiteral("numberOfInstances"), JsonCoding::encode(numberOfInstances)}};
}
