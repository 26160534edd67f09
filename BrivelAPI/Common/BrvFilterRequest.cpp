/*
 * Converts one list filter to and from a JSON object with the keys fieldName, value, type and
 * isMultiSet.
 */
#include "BrivelAPI/Common/BrvFilterRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvFilterRequest BrvFilterRequest::fromJson(const QJsonObject& json)
{
    BrvFilterRequest filter(JsonCoding::decode<QString>(json.value(QStringLiteral("fieldName"))),
                            JsonCoding::decode<QString>(json.value(QStringLiteral("value"))),
                            BrvFilterType::fromJson(json.value(QStringLiteral("type"))));
    // isMultiSet is not a constructor parameter, so it is decoded and set after construction.
    filter.isMultiSet = JsonCoding::decode<bool>(json.value(QStringLiteral("isMultiSet")));
    return filter;
}

QJsonObject BrvFilterRequest::toJson() const
{
    // Every key is written each time, isMultiSet included when it is false.
    return {{QStringLiteral("fieldName"), fieldName},
            {QStringLiteral("value"), value},
            {QStringLiteral("type"), type.toJson()},
            {QStringLiteral("isMultiSet"), isMultiSet}};
}
