// The wire records of the teaching cases, read and written through their tables of fields.
#include "BrivelAPI/api/CasesAPI/BrvCaseCategory.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseChapterListResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseChapterUpdateRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseDetails.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseFileResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseGeneralResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseListResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseQuestionAnswerRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReference.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewDetailsResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseUserScoreResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvChangeOrderRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvChapterAddFileRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvChapterFileResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCreateCaseQuestionRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvQuestionRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvQuestionResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvReviewResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvUpdateCaseDiscussionsRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvUpdateCaseDiscussionsResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvUpdateCaseGeneralRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvUpdateCaseThumnailRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvUserCaseChapterResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvUserQuestionResponse.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include "tests/support/WireRecordCheck.h"

#include <gtest/gtest.h>

namespace {

// Small JSON fixtures that larger records embed by concatenation, so a nested record's sample is
// the same wherever it appears.
const QByteArray category = R"({"id": 3, "name": "Neuro"})";
const QByteArray question = R"({"id": 5, "type": "MultipleChoice", "question": "Which?", "answer": "A",
    "explanation": "Because", "wrongAnswers": ["B", "C"], "order": 2})";
// The whole question record nested under the question key, with the user's chosen answer beside
// it.
const QByteArray userQuestion = R"({"question": )" + question + R"(, "userAnswer": "B"})";
// windowWidth has a fraction and windowLevel is negative, so both float fields see values other
// than plain positive integers.
const QByteArray caseFile = R"({"id": 30, "windowWidth": 400.5, "windowLevel": -600, "dicomFileId": "dcm-1",
    "thumbnailId": "th-1"})";
const QByteArray chapter = R"({"id": 8, "order": 1, "name": "History", "description": "What happened"})";

// The date fields here hold text of different shapes, which only works if they are carried as
// plain strings rather than parsed.
const QByteArray reviewDetails = R"({"id": 7, "name": "Case", "createdDate": "2024-05-01T10:00:00Z",
    "updatedDate": "2024", "authorFirstName": "Ann", "authorLastName": "Lee", "authorTitle": "Dr",
    "authorSuffix": "Jr", "institutionName": "Clinic", "institutionLogo": "logo-1", "description": "About",
    "thumbnail": "th-9", "categories": [)" + category + R"(], "findings": "f", "dx": "d", "diagnosis": "g",
    "pathophysiology": "p", "epidemiology": "e", "clinicalRepresentation": "c", "imagingFeatures": "i",
    "treatments": "t", "references": "r", "reviewStatus": "InReview"})";

// createdDate is an empty string and score is negative. ValuesLandInTheirFields checks that both
// survive decoding exactly as given.
const QByteArray details = R"({"id": 7, "name": "Case", "createdDate": "", "updatedDate": "2024-05-01",
    "authorFirstName": "Ann", "authorLastName": "Lee", "authorTitle": "Dr", "authorSuffix": "Jr",
    "institutionName": "Clinic", "institutionLogo": "logo-1", "description": "About", "thumbnail": "th-9",
    "categories": [)" + category + R"(], "chapters": [)" + chapter + R"(], "findings": "f", "dx": "d",
    "diagnosis": "g", "pathophysiology": "p", "epidemiology": "e", "clinicalRepresentation": "c",
    "imagingFeatures": "i", "treatments": "t", "references": "r", "reviewStatus": "Approved",
    "numberOfQuestions": 4, "score": -1, "status": "PartiallyCompleted", "isFavourite": true,
    "authorWorkplace": "Ward 3"})";

// Yet another createdDate shape, with milliseconds and an offset, plus an updatedDate of arbitrary
// text. Both must still decode.
const QByteArray listRow = R"({"id": 7, "name": "Case", "description": "About", "categories": [)" + category
    + R"(], "createdDate": "2024-05-01T10:00:00.123+02:00", "updatedDate": "x", "reviewStatus": "None",
    "thumbnailId": "th-9", "authorFirstName": "Ann", "authorLastName": "Lee", "authorTitle": "Dr",
    "authorSuffix": "Jr", "institutionName": "Clinic", "isFavourite": false, "authorWorkplace": "Ward 3"})";

// Sets every field of a reference, so that RequestsMadeByHandSendWhatWasGiven can compare it key
// by key with the full constructor call.
const QByteArray reference = R"({"id": 4, "type": "Website", "authorFirstName": "A", "authorLastNames": "B C",
    "editorFirstName": "D", "editorLastNames": "E", "publishedDate": "1999", "journalName": "J",
    "websiteName": "W", "accessedDate": "yesterday", "title": "T", "edition": "2nd", "volumeNumber": "12",
    "publisher": "P", "publisherPlace": "Q", "issueNumber": "3", "pageRange": "10-12", "databaseName": "DB",
    "url": "https://example.invalid/x", "isbn": "978-3"})";

// The eight discussion texts. The same object serves both the request and the response record, and
// the full hand-built request must write exactly this object.
const QByteArray discussions = R"({"findings": "f", "dx": "d", "diagnosis": "g", "pathophysiology": "p",
    "epidemiology": "e", "clinicalRepresentation": "c", "imagingFeatures": "i", "treatments": "t"})";

} // namespace

TEST(BrvCaseRecordsTest, EveryRecordReadsAndWritesItsKeysAndRefusesWhatItCannotHold)
{
    // Each entry gives a record's name, its JSON round trip, a sample, and the keys the record
    // cannot be read without. The cases endpoint test decodes replies holding only those keys, and
    // it fails a list row lacking isFavourite and a category lacking name. Some records name no
    // key at all, and BrvReviewResponse names only userId although its sample also has userName.
    const WireRecordCase records[] = {
        {"BrvReviewResponse", wireRoundTrip<BrvReviewResponse>, R"({"userId": 9, "userName": "Rev"})", {"userId"}},
        {"BrvCaseCategory", wireRoundTrip<BrvCaseCategory>, category, {"id", "name"}},
        {"BrvCaseReviewDetailsResponse", wireRoundTrip<BrvCaseReviewDetailsResponse>, reviewDetails,
         {"id", "createdDate", "updatedDate", "categories", "reviewStatus"}},
        {"BrvCaseGeneralResponse", wireRoundTrip<BrvCaseGeneralResponse>,
         R"({"id": 7, "name": "Case", "categories": [)" + category + R"(], "description": "About",
             "reviewStatus": "Rejected", "authorId": 12, "caseReview": {"userId": 9}})",
         {"id", "categories", "reviewStatus", "authorId"}},
        {"BrvUpdateCaseGeneralRequest", wireRoundTrip<BrvUpdateCaseGeneralRequest>,
         R"({"name": "", "categories": [3, 3], "description": "About"})", {"name", "categories"}},
        {"BrvUpdateCaseDiscussionsResponse", wireRoundTrip<BrvUpdateCaseDiscussionsResponse>, discussions, {}},
        {"BrvUpdateCaseDiscussionsRequest", wireRoundTrip<BrvUpdateCaseDiscussionsRequest>, discussions, {}},
        {"BrvQuestionResponse", wireRoundTrip<BrvQuestionResponse>, question, {"id", "type", "wrongAnswers", "order"}},
        {"BrvUserQuestionResponse", wireRoundTrip<BrvUserQuestionResponse>, userQuestion, {"question"}},
        {"BrvQuestionRequest", wireRoundTrip<BrvQuestionRequest>,
         R"({"question": "Q", "answer": "A", "explanation": "E", "wrongAnswers": [" B ", ""]})", {"wrongAnswers"}},
        {"BrvCreateCaseQuestionRequest", wireRoundTrip<BrvCreateCaseQuestionRequest>, R"({"type": "TrueFalse"})",
         {"type"}},
        {"BrvCaseQuestionAnswerRequest", wireRoundTrip<BrvCaseQuestionAnswerRequest>, R"({"answer": ""})", {"answer"}},
        {"BrvCaseChapterListResponse", wireRoundTrip<BrvCaseChapterListResponse>, chapter, {"id", "order"}},
        {"BrvUserCaseChapterResponse", wireRoundTrip<BrvUserCaseChapterResponse>,
         R"({"id": 8, "order": 1, "name": "History", "description": "d", "questions": [)" + userQuestion + "]}",
         {"id", "order", "questions"}},
        {"BrvCaseChapterUpdateRequest", wireRoundTrip<BrvCaseChapterUpdateRequest>,
         R"({"name": "History", "description": "d"})", {}},
        {"BrvCaseFileResponse", wireRoundTrip<BrvCaseFileResponse>, caseFile,
         {"id", "windowWidth", "windowLevel", "dicomFileId", "thumbnailId"}},
        {"BrvChapterFileResponse", wireRoundTrip<BrvChapterFileResponse>, R"({"id": 2, "caseFile": )" + caseFile + "}",
         {"id", "caseFile"}},
        {"BrvChapterAddFileRequest", wireRoundTrip<BrvChapterAddFileRequest>, R"({"caseFileId": 30})", {"caseFileId"}},
        {"BrvUpdateCaseThumnailRequest", wireRoundTrip<BrvUpdateCaseThumnailRequest>, R"({"caseFileId": 9})",
         {"caseFileId"}},
        {"BrvChangeOrderRequest", wireRoundTrip<BrvChangeOrderRequest>, R"({"ids": [12, 10, 11]})", {"ids"}},
        {"BrvCaseReference", wireRoundTrip<BrvCaseReference>, reference, {"id", "type"}},
        {"BrvCaseDetails", wireRoundTrip<BrvCaseDetails>, details,
         {"id", "createdDate", "updatedDate", "categories", "chapters", "reviewStatus", "numberOfQuestions", "score",
          "status", "isFavourite"}},
        {"BrvCaseListResponse", wireRoundTrip<BrvCaseListResponse>, listRow,
         {"id", "categories", "createdDate", "updatedDate", "reviewStatus", "isFavourite"}},
        {"BrvCaseUserScoreResponse", wireRoundTrip<BrvCaseUserScoreResponse>,
         R"({"score": 3, "questions": [)" + userQuestion + R"(], "visitedAllChapters": true,
             "answeredAllQuestions": false, "state": "Completed"})",
         {"score", "questions", "visitedAllChapters", "answeredAllQuestions", "state"}},
    };
    for (const WireRecordCase& record : records)
        checkWireRecord(record);
}

TEST(BrvCaseRecordsTest, ValuesLandInTheirFields)
{
    const BrvCaseDetails full = BrvCaseDetails::fromJson(jsonObject(details));
    // An empty createdDate string decodes to an empty QString instead of an error.
    EXPECT_EQ(full.createdDate, QString());
    EXPECT_EQ(full.updatedDate, QStringLiteral("2024-05-01"));
    EXPECT_EQ(full.thumbnail, QStringLiteral("th-9"));
    // value(0) returns a default chapter when the list is empty, so the check fails cleanly
    // instead of indexing out of range.
    EXPECT_EQ(full.chapters.value(0).name, QStringLiteral("History"));
    EXPECT_EQ(full.reviewStatus, BrvCaseReviewStatus::approved);
    EXPECT_EQ(full.status, BrvCaseUserStatus::partiallyCompleted);
    EXPECT_EQ(full.score, -1);
    EXPECT_EQ(full.authorWorkplace, QStringLiteral("Ward 3"));

    const BrvCaseFileResponse file = BrvCaseFileResponse::fromJson(jsonObject(caseFile));
    // 400.5 and -600 are exactly representable as float, which is why exact equality is sound
    // here.
    EXPECT_EQ(file.windowWidth, 400.5f);
    EXPECT_EQ(file.windowLevel, -600.0f);

    const BrvUserQuestionResponse answered = BrvUserQuestionResponse::fromJson(jsonObject(userQuestion));
    EXPECT_EQ(answered.question.type, BrvCaseQuestionType::multipleChoice);
    // wrongAnswers keeps the order of the JSON array.
    EXPECT_EQ(answered.question.wrongAnswers, (QList<QString>{"B", "C"}));
    EXPECT_EQ(answered.userAnswer, QStringLiteral("B"));

    const BrvCaseReference cited = BrvCaseReference::fromJson(jsonObject(reference));
    // Spot checks across the reference: its kind, a plural field holding a space, and the last two
    // fields.
    EXPECT_EQ(cited.type, BrvCaseReferenceType::website);
    EXPECT_EQ(cited.authorLastNames, QStringLiteral("B C"));
    EXPECT_EQ(cited.url, QStringLiteral("https://example.invalid/x"));
    EXPECT_EQ(cited.isbn, QStringLiteral("978-3"));
}

TEST(BrvCaseRecordsTest, EnumerationsAreTheirExactRawTexts)
{
    // Each entry wraps fromJson followed by toJson, so one call both decodes and re-encodes.
    const struct {
        const char* name;
        std::function<QJsonValue(const QJsonValue&)> roundTrip;
        QStringList rawTexts;
    } enumerations[] = {
        {"BrvCaseReviewStatus", [](const QJsonValue& json) { return BrvCaseReviewStatus::fromJson(json).toJson(); },
         {"None", "WaitingForReview", "InReview", "Approved", "Rejected"}},
        {"BrvCaseQuestionType", [](const QJsonValue& json) { return BrvCaseQuestionType::fromJson(json).toJson(); },
         {"TrueFalse", "MultipleChoice"}},
        {"BrvCaseReferenceType", [](const QJsonValue& json) { return BrvCaseReferenceType::fromJson(json).toJson(); },
         {"Book", "Journal", "Website"}},
        {"BrvCaseUserStatus", [](const QJsonValue& json) { return BrvCaseUserStatus::fromJson(json).toJson(); },
         {"NotStarted", "PartiallyCompleted", "Completed"}},
    };
    for (const auto& enumeration : enumerations) {
        SCOPED_TRACE(enumeration.name);
        for (const QString& raw : enumeration.rawTexts) {
            // The exact raw text must come back unchanged.
            EXPECT_EQ(enumeration.roundTrip(raw), QJsonValue(raw));
            // Matching is exact and case-sensitive. For InReview, the texts inreview, INREVIEW and
            // InReview with a trailing space must each throw.
            for (const QString& other : {raw.toLower(), raw.toUpper(), raw + QLatin1Char(' ')})
                EXPECT_THROW(enumeration.roundTrip(other), JsonDecodingError) << other.toStdString();
        }
        // A number and a JSON null are refused too; a default-constructed QJsonValue is null.
        EXPECT_THROW(enumeration.roundTrip(QJsonValue(0)), JsonDecodingError);
        EXPECT_THROW(enumeration.roundTrip(QJsonValue()), JsonDecodingError);
    }
    // fromRawValue reports failure as nullopt instead of throwing, and it is just as
    // case-sensitive.
    EXPECT_EQ(BrvCaseReviewStatus::fromRawValue(QStringLiteral("InReview")), BrvCaseReviewStatus::inReview);
    EXPECT_EQ(BrvCaseQuestionType::fromRawValue(QStringLiteral("truefalse")), std::nullopt);
}

TEST(BrvCaseRecordsTest, RequestsMadeByHandSendWhatWasGiven)
{
    const struct {
        const char* name;
        QJsonObject sent;
        QByteArray expected;
    } cases[] = {
        {"general without description", BrvUpdateCaseGeneralRequest(QStringLiteral("T"), {3, 4}, std::nullopt).toJson(),
         R"({"name": "T", "categories": [3, 4]})"},
        {"general with no category", BrvUpdateCaseGeneralRequest(QString(), {}, QStringLiteral("D")).toJson(),
         R"({"name": "", "categories": [], "description": "D"})"},
        {"discussions with the first three only", BrvUpdateCaseDiscussionsRequest(QString(), "d", "g").toJson(),
         R"({"findings": "", "dx": "d", "diagnosis": "g"})"},
        {"discussions in full",
         BrvUpdateCaseDiscussionsRequest("f", "d", "g", QStringLiteral("p"), QStringLiteral("e"), QStringLiteral("c"),
                                         QStringLiteral("i"), QStringLiteral("t"))
             .toJson(),
         discussions},
        {"chapter with a title only", BrvCaseChapterUpdateRequest(QStringLiteral("T"), std::nullopt).toJson(),
         R"({"name": "T"})"},
        {"chapter with nothing", BrvCaseChapterUpdateRequest(std::nullopt, std::nullopt).toJson(), "{}"},
        {"question with nothing", BrvQuestionRequest(std::nullopt, std::nullopt, std::nullopt, {}).toJson(),
         R"({"wrongAnswers": []})"},
        {"wrong answers trimmed, blanks dropped, order and repeats kept",
         BrvQuestionRequest(QStringLiteral(" Why? "), QStringLiteral("A"), std::nullopt,
                            {" left and right ", "", " \n\t\u00a0", "plain", "plain"})
             .toJson(),
         R"({"question": " Why? ", "answer": "A", "wrongAnswers": ["left and right", "plain", "plain"]})"},
        {"reference with only its kind", BrvCaseReference(4, BrvCaseReferenceType::book).toJson(),
         R"({"id": 4, "type": "Book"})"},
        {"reference in full",
         BrvCaseReference(4, BrvCaseReferenceType::website, "A", "B C", "D", "E", "1999", "J", "W", "yesterday", "T",
                          "2nd", "12", "P", "Q", "3", "10-12", "DB", "https://example.invalid/x", "978-3")
             .toJson(),
         reference},
    };
    // A discussions request built from three texts writes only findings, dx and diagnosis. A
    // reference built from its kind alone writes only id and type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QJsonObject equality ignores key order, so the expected text need not list keys in the
        // order they are written.
        EXPECT_EQ(c.sent, jsonObject(c.expected));
    }
}
