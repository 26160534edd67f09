/*
 * Converts a sort order to and from a JSON object keyed fieldName and orderBy, with the order
 * coded by BrvOrderByType itself.
 */
#include "BrivelAPI/Common/BrvSortRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvSortRequest BrvSortRequest::fromJson(const QJsonObject& json)
{
    return {JsonCoding::decode<QString>(json.value(QStringLiteral("fieldName"))),
            BrvOrderByType::fromJson(json.value(QStringLiteral("orderBy")))};
}

QJsonObject BrvSortRequest::toJson() const
{
    return {{QStringLiteral("fieldName"), fieldName}, {QStringLiteral("orderBy"), orderBy.toJson()}};
}
