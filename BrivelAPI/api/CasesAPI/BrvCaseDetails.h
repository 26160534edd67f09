/*
 * Holds the full view of one teaching case and converts it to and from JSON through BrvJsonRecord,
 * driven by the key and member pairs in jsonFields. It nests lists of BrvCaseCategory and
 * BrvCaseChapterListResponse records and holds the BrvCaseReviewStatus and BrvCaseUserStatus
 * enums. Its members are a superset of BrvCaseReviewDetailsResponse, which lacks chapters,
 * numberOfQuestions, score, status, isFavourite and authorWorkplace.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseCategory.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseChapterListResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewStatus.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseUserStatus.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A whole teaching case as the signed-in user sees it, with its chapters, discussion, score and
// progress. The dates stay the server's text.
struct BrvCaseDetails {
    qint64 id = 0;
    std::optional<QString> name;
    // createdDate and updatedDate are plain QString rather than optional, so they default to an
    // empty string instead of an absent value.
    QString createdDate;
    QString updatedDate;
    std::optional<QString> authorFirstName;
    std::optional<QString> authorLastName;
    std::optional<QString> authorTitle;
    std::optional<QString> authorSuffix;
    std::optional<QString> institutionName;
    std::optional<QString> institutionLogo;
    std::optional<QString> description;
    std::optional<QString> thumbnail;
    // categories and chapters start empty; chapters holds list entries with id, order, name and
    // description, not full chapter contents.
    QList<BrvCaseCategory> categories;
    QList<BrvCaseChapterListResponse> chapters;
    std::optional<QString> findings;
    std::optional<QString> dx;
    std::optional<QString> diagnosis;
    std::optional<QString> pathophysiology;
    std::optional<QString> epidemiology;
    std::optional<QString> clinicalRepresentation;
    std::optional<QString> imagingFeatures;
    std::optional<QString> treatments;
    // references here is one optional text, not a list of BrvCaseReference records.
    std::optional<QString> references;
    // reviewStatus defaults to none and status to notStarted, the first value of each enum.
    BrvCaseReviewStatus reviewStatus = BrvCaseReviewStatus::none;
    qint64 numberOfQuestions = 0;
    // score and numberOfQuestions are qint64 and start at 0; nothing here relates the two.
    qint64 score = 0;
    BrvCaseUserStatus status = BrvCaseUserStatus::notStarted;
    bool isFavourite = false;
    std::optional<QString> authorWorkplace;

    static auto jsonFields()
    {
        using R = BrvCaseDetails;
        // The key order follows the member declaration order; the status member uses the key
        // "status", whereas BrvCaseUserScoreResponse stores the same enum type under "state".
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
                          BrvJsonField("chapters", &R::chapters),
                          BrvJsonField("findings", &R::findings),
                          BrvJsonField("dx", &R::dx),
                          BrvJsonField("diagnosis", &R::diagnosis),
                          BrvJsonField("pathophysiology", &R::pathophysiology),
                          BrvJsonField("epidemiology", &R::epidemiology),
                          BrvJsonField("clinicalRepresentation", &R::clinicalRepresentation),
                          BrvJsonField("imagingFeatures", &R::imagingFeatures),
                          BrvJsonField("treatments", &R::treatments),
                          BrvJsonField("references", &R::references),
                          BrvJsonField("reviewStatus", &R::reviewStatus),
                          BrvJsonField("numberOfQuestions", &R::numberOfQuestions),
                          BrvJsonField("score", &R::score),
                          BrvJsonField("status", &R::status),
                          BrvJsonField("isFavourite", &R::isFavourite),
                          BrvJsonField("authorWorkplace", &R::authorWorkplace)};
    }
    static BrvCaseDetails fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvCaseDetails>(json); }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // The defaulted == compares all 29 members, including the nested lists element by element.
    bool operator==(const BrvCaseDetails&) const = default;
};
