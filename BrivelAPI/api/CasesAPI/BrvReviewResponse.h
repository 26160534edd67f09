/*
 * Reviewer entry of a teaching case, holding a user id and an optional display name, each under
 * its own JSON key through BrvJsonRecord. Because the name is a std::optional, an unset name stays
 * distinct from an empty one.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The reviewer of a teaching case.
struct BrvReviewResponse {
    qint64 userId = 0;
    std::optional<QString> userName;

    static auto jsonFields()
    {
        using R = BrvReviewResponse;
        return std::tuple{BrvJsonField("userId", &R::userId),
                          BrvJsonField("userName", &R::userName)};
    }
    static BrvReviewResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvReviewResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvReviewResponse&) const = default;
};
