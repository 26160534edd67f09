/*
 * Carries the body of Cases::updateStatus, encoded as {"reviewStatus": ...} through BrvJsonRecord.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewStatus.h"

#include <QJsonObject>

// The review status a teaching case is given.
struct BrvChangeReviewStateRequest {
    // Starts as none, so a default-constructed request sends that status; updateStatus fills it
    // from its argument.
    BrvCaseReviewStatus reviewStatus = BrvCaseReviewStatus::none;

    static auto jsonFields()
    {
        using R = BrvChangeReviewStateRequest;
        return std::tuple{BrvJsonField("reviewStatus", &R::reviewStatus)};
    }
    static BrvChangeReviewStateRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvChangeReviewStateRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvChangeReviewStateRequest&) const = default;
};
