#pragma once

#include "BrivelAPI/Common/BrvFilterType.h"

#include <QJsonObject>
#include <QString>

// One condition of a list request: the entity field, the value compared with (as text) and how.
struct BrvFilterRequest {
    QString fieldName;
    QString value;
    BrvFilterType type = BrvFilterType::contains;
    bool isMultiSet = false;

    BrvFilterRequest() = default;
    BrvFilterRequest(QString fieldName, QString value, BrvFilterType type = BrvFilterType::contains)
        : fieldName(std::move(fieldName)), value(std::move(value)), type(type)
    {
    }

    static BrvFilterRequest fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;
    bool operator==(const BrvFilterRequest&) const = default;
};
