/*
 * Declares the sort order of a list request: a field name, and a direction that is ascending
 * unless set. Its JSON coding follows the key-to-member pairs listed in jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Common/BrvOrderByType.h"

#include <QJsonObject>
#include <QString>

// The sort order of a list request.
struct BrvSortRequest {
    QString fieldName;
    BrvOrderByType orderBy = BrvOrderByType::ascending;

    static auto jsonFields()
    {
        using R = BrvSortRequest;
        return std::tuple{BrvJsonField("fieldName", &R::fieldName), BrvJsonField("orderBy", &R::orderBy)};
    }
    static BrvSortRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSortRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Defaulted equality compares fieldName and then orderBy, so two sorts match only when both
    // agree.
    bool operator==(const BrvSortRequest&) const = default;
};
