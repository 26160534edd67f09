/*
 * Holds the general section of one teaching case and converts it to and from JSON through
 * BrvJsonRecord, with jsonFields pairing each key with its member; categories nests
 * BrvCaseCategory records and caseReview an optional BrvReviewResponse.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseCategory.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewStatus.h"
#include "BrivelAPI/api/CasesAPI/BrvReviewResponse.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The general section of a teaching case: title, categories, description, review and author.
struct BrvCaseGeneralResponse {
    qint64 id = 0;
    std::optional<QString> name;
    QList<BrvCaseCategory> categories;
    std::optional<QString> description;
    BrvCaseReviewStatus reviewStatus = BrvCaseReviewStatus::none;
    // authorId is a number defaulting to 0, in place of the author name fields that other case
    // records carry.
    qint64 authorId = 0;
    // caseReview is separate from reviewStatus: a value can carry a status with no review record,
    // since the optional starts empty.
    std::optional<BrvReviewResponse> caseReview;

    static auto jsonFields()
    {
        using R = BrvCaseGeneralResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("categories", &R::categories),
                          BrvJsonField("description", &R::description),
                          BrvJsonField("reviewStatus", &R::reviewStatus),
                          BrvJsonField("authorId", &R::authorId),
                          BrvJsonField("caseReview", &R::caseReview)};
    }
    static BrvCaseGeneralResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCaseGeneralResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCaseGeneralResponse&) const = default;
};
