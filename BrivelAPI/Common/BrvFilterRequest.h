/*
 * Declares one filter condition of a list request and ties each member to a JSON key for
 * BrvJsonRecord's coder.
 */
#pragma once

#include "BrivelAPI/Common/BrvFilterType.h"
#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// One condition of a list request: the entity field, the value compared with (as text) and how.
struct BrvFilterRequest {
    QString fieldName;
    QString value;
    // A filter made without a type compares by contains, the default of both this field and the
    // constructor.
    BrvFilterType type = BrvFilterType::contains;
    bool isMultiSet = false;

    BrvFilterRequest() = default;
    // isMultiSet stays false here; set the member directly to make a multi-set filter.
    BrvFilterRequest(QString fieldName, QString value, BrvFilterType type = BrvFilterType::contains)
        : fieldName(std::move(fieldName)), value(std::move(value)), type(type)
    {
    }

    // Each entry pairs a JSON key with a member; BrvJsonRecord's decode and encode below work from
    // this table.
    static auto jsonFields()
    {
        using R = BrvFilterRequest;
        return std::tuple{BrvJsonField("fieldName", &R::fieldName), BrvJsonField("value", &R::value),
                          BrvJsonField("type", &R::type), BrvJsonField("isMultiSet", &R::isMultiSet)};
    }
    static BrvFilterRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvFilterRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // The defaulted comparison compares all four members, isMultiSet included.
    bool operator==(const BrvFilterRequest&) const = default;
};
