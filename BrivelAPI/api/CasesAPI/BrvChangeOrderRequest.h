#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QList>

// The ids of the chapters of a case, or of the questions of a chapter, in their new order.
struct BrvChangeOrderRequest {
    QList<qint64> ids;

    static auto jsonFields()
    {
        using R = BrvChangeOrderRequest;
        return std::tuple{BrvJsonField("ids", &R::ids)};
    }
    static BrvChangeOrderRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvChangeOrderRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvChangeOrderRequest&) const = default;
};
