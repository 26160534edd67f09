/*
 * Holds one teaching case's detail record and converts it to and from JSON through BrvJsonRecord,
 * using the key and member pairs in jsonFields. Its members and key spellings match BrvCaseDetails
 * up to reviewStatus, minus chapters; it has no numberOfQuestions, score, status, isFavourite or
 * authorWorkplace.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseCategory.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewStatus.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A teaching case as created empty: author, institution, content texts, categories and review
// status. The dates stay the server's text.
struct BrvCaseReviewDetailsResponse {
    qint64 id = 0;
    std::optional<QString> name;
    // The two dates are non-optional QString, defaulting to empty, while every other text member
    // is optional.
    QString createdDate;
    QString updatedDate;
    std::optional<QString> authorFirstName;
    std::optional<QString> authorLastName;
    std::optional<QString> authorTitle;
    std::optional<QString> authorSuffix;
    std::optional<QString> institutionName;
    std::optional<QString> institutionLogo;
    std::optional<QString> description;
    // thumbnail uses the key "thumbnail", as in BrvCaseDetails, not "thumbnailId" as in
    // BrvCaseListResponse.
    std::optional<QString> thumbnail;
    QList<BrvCaseCategory> categories;
    std::optional<QString> findings;
    std::optional<QString> dx;
    std::optional<QString> diagnosis;
    std::optional<QString> pathophysiology;
    std::optional<QString> epidemiology;
    std::optional<QString> clinicalRepresentation;
    std::optional<QString> imagingFeatures;
    std::optional<QString> treatments;
    // references is one optional text here too, separate from the BrvCaseReference records.
    std::optional<QString> references;
    // Not optional: reviewStatus defaults to none, the first BrvCaseReviewStatus value.
    BrvCaseReviewStatus reviewStatus = BrvCaseReviewStatus::none;

    static auto jsonFields()
    {
        using R = BrvCaseReviewDetailsResponse;
        // One key per member, each spelled as the member name and listed in member order; renaming
        // a member means editing its key string too, since the strings are not derived from the
        // names.
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("createdDate", &R::createdDate),
                          BrvJsonField("updatedDate", &R::updatedDate),
                          BrvJsonField("authorFirstName", &R::authorFirstName),
                          BrvJsonField("authorLastName", &R::authorLastName),
                          BrvJsonField("authorTitle", &R::authorTitle),
                          BrvJsonField("authorSuffix", &R::authorSuffix),
                          BrvJsonField("institutionName", &R::institutionName),
                          BrvJsonField("institutionLogo", &R::institutionLogo),
                          BrvJsonField("description", &R::description),
                          BrvJsonField("thumbnail", &R::thumbnail),
                          BrvJsonField("categories", &R::categories),
                          BrvJsonField("findings", &R::findings),
                          BrvJsonField("dx", &R::dx),
                          BrvJsonField("diagnosis", &R::diagnosis),
                          BrvJsonField("pathophysiology", &R::pathophysiology),
                          BrvJsonField("epidemiology", &R::epidemiology),
                          BrvJsonField("clinicalRepresentation", &R::clinicalRepresentation),
                          BrvJsonField("imagingFeatures", &R::imagingFeatures),
                          BrvJsonField("treatments", &R::treatments),
                          BrvJsonField("references", &R::references),
                          BrvJsonField("reviewStatus", &R::reviewStatus)};
    }
    static BrvCaseReviewDetailsResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCaseReviewDetailsResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // The defaulted == compares all 23 members, the categories list element by element.
    bool operator==(const BrvCaseReviewDetailsResponse&) const = default;
};
