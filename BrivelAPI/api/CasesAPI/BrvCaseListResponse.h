/*
 * Represents one row of a case listing and converts it to and from JSON through BrvJsonRecord
 * using the key and member pairs in jsonFields. Apart from thumbnailId, its members are a subset
 * of BrvCaseDetails: no chapters, content texts, score or progress, and the thumbnail is referred
 * to under the key "thumbnailId" rather than "thumbnail".
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseCategory.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewStatus.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One row of a list of teaching cases. The dates stay the server's text.
struct BrvCaseListResponse {
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<QString> description;
    QList<BrvCaseCategory> categories;
    QString createdDate;
    QString updatedDate;
    // reviewStatus is not optional and starts as none; thumbnailId below is optional, so a row can
    // lack a thumbnail but always holds some status.
    BrvCaseReviewStatus reviewStatus = BrvCaseReviewStatus::none;
    std::optional<QString> thumbnailId;
    std::optional<QString> authorFirstName;
    std::optional<QString> authorLastName;
    std::optional<QString> authorTitle;
    std::optional<QString> authorSuffix;
    // institutionName is kept but no institution logo is, unlike BrvCaseDetails.
    std::optional<QString> institutionName;
    // isFavourite defaults to false; the defaulted == compares it along with every other member,
    // so two rows differing only in this flag are unequal.
    bool isFavourite = false;
    std::optional<QString> authorWorkplace;

    static auto jsonFields()
    {
        using R = BrvCaseListResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("description", &R::description),
                          BrvJsonField("categories", &R::categories),
                          BrvJsonField("createdDate", &R::createdDate),
                          BrvJsonField("updatedDate", &R::updatedDate),
                          BrvJsonField("reviewStatus", &R::reviewStatus),
                          BrvJsonField("thumbnailId", &R::thumbnailId),
                          BrvJsonField("authorFirstName", &R::authorFirstName),
                          BrvJsonField("authorLastName", &R::authorLastName),
                          BrvJsonField("authorTitle", &R::authorTitle),
                          BrvJsonField("authorSuffix", &R::authorSuffix),
                          BrvJsonField("institutionName", &R::institutionName),
                          BrvJsonField("isFavourite", &R::isFavourite),
                          BrvJsonField("authorWorkplace", &R::authorWorkplace)};
    }
    static BrvCaseListResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCaseListResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCaseListResponse&) const = default;
};
