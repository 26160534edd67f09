#pragma once

#include "BrivelAPI/Common/BrvOrderByType.h"

#include <QJsonObject>
#include <QString>

// The sort order of a list request.
struct BrvSortRequest {
    QString fieldName;
    BrvOrderByType orderBy = BrvOrderByType::ascending;

    static BrvSortRequest fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;
    bool operator==(const BrvSortRequest&) const = default;
};
