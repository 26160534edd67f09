#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QList>

// One page of a list endpoint. The counts are taken as the server reports them, never checked
// against the entities.
template <typename Entity>
struct BrvListResponse {
    qint64 count = 0;
    qint64 totalCount = 0;
    QList<Entity> entities;

    static auto jsonFields()
    {
        using R = BrvListResponse;
        return std::tuple{BrvJsonField("count", &R::count),
                          BrvJsonField("totalCount", &R::totalCount),
                          BrvJsonField("entities", &R::entities)};
    }
    static BrvListResponse fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvListResponse>(json); }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvListResponse&) const = default;
};
