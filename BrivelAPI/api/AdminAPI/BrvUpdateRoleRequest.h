#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// The role a user is given, by the role's id.
struct BrvUpdateRoleRequest {
    qint64 roleId = 0;

    static auto jsonFields()
    {
        using R = BrvUpdateRoleRequest;
        return std::tuple{BrvJsonField("roleId", &R::roleId)};
    }
    static BrvUpdateRoleRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUpdateRoleRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUpdateRoleRequest&) const = default;
};
