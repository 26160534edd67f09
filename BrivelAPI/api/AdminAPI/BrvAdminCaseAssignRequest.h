#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The user who becomes the reviewer of a teaching case.
struct BrvAdminCaseAssignRequest {
    qint64 userId = 0;

    static auto jsonFields()
    {
        using R = BrvAdminCaseAssignRequest;
        return std::tuple{BrvJsonField("userId", &R::userId)};
    }
    static BrvAdminCaseAssignRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvAdminCaseAssignRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvAdminCaseAssignRequest&) const = default;
};
