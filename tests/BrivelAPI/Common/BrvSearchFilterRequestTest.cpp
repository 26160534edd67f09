/*
 * Checks the JSON form of the search request and of its filter conditions. toJson writes the
 * optional fields only when they hold a value, and reading back what it wrote gives an equal
 * request. fromJson throws JsonDecodingError when a required field is missing or a text is not one
 * of the known ones, with keys and enum texts matched case by case; unknown keys are ignored and
 * null counts as absent for optional fields.
 */
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// When the text is not a JSON object, QJsonDocument gives a null document and object() returns an
// empty object.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(BrvSearchFilterRequestTest, WithoutASortOrderItSortsByIdAscending)
{
    const BrvSearchFilterRequest request(1000, 0, {}, std::nullopt, true);
    // With nullopt as the sort, the request sorts by "Id" ascending, and toJson writes that as
    // "ASC".
    EXPECT_EQ(request.Sorting, (BrvSortRequest{QStringLiteral("Id"), BrvOrderByType::ascending}));
    EXPECT_EQ(request.toJson().value(QStringLiteral("Sorting")).toObject(),
              parse(R"({"fieldName":"Id","orderBy":"ASC"})"));
}

TEST(BrvSearchFilterRequestTest, OptionalFieldsAreWrittenOnlyWhenTheyHoldAValue)
{
    BrvSearchFilterRequest request(20, 40, {BrvFilterRequest(QStringLiteral("Name"), QStringLiteral("Ann"))},
                                   BrvSortRequest{QStringLiteral("Date"), BrvOrderByType::descending}, false);
    // With listMode, read and inLastXDays unset, only the five required keys are written; keys()
    // comes back in sorted order.
    EXPECT_EQ(request.toJson().keys(), (QStringList{QStringLiteral("Sorting"), QStringLiteral("filter"),
                                                    QStringLiteral("isAnd"), QStringLiteral("skip"), QStringLiteral("take")}));

    // Once these are set each gets its own key, listMode received being written as "Received", and
    // the whole request reads back unchanged.
    request.listMode = BrvNetworkMagicLinkListMode::received;
    request.read = false;
    request.inLastXDays = 7;
    const QJsonObject json = request.toJson();
    EXPECT_EQ(json.value(QStringLiteral("listMode")), QJsonValue(QStringLiteral("Received")));
    EXPECT_EQ(json.value(QStringLiteral("read")), QJsonValue(false));
    EXPECT_EQ(json.value(QStringLiteral("inLastXDays")), QJsonValue(7));
    EXPECT_EQ(BrvSearchFilterRequest::fromJson(json), request);
}

TEST(BrvSearchFilterRequestTest, AFilterWritesItsTypeTextAndItsFlag)
{
    // isMultiSet starts false, and greaterThan is written as "GreaterThan".
    BrvFilterRequest filter(QStringLiteral("Size"), QStringLiteral("10"), BrvFilterType::greaterThan);
    EXPECT_FALSE(filter.isMultiSet);
    EXPECT_EQ(filter.toJson(), parse(R"({"fieldName":"Size","value":"10","type":"GreaterThan","isMultiSet":false})"));
    filter.isMultiSet = true;
    EXPECT_EQ(BrvFilterRequest::fromJson(filter.toJson()), filter);
}

TEST(BrvSearchFilterRequestTest, ReadingRequiresEveryFieldThatIsNotOptional)
{
    // The "extra" key does not stop the read.
    const QByteArray complete =
        R"({"take":1,"skip":0,"filter":[],"Sorting":{"fieldName":"Id","orderBy":"ASC"},"isAnd":true,"extra":1})";
    EXPECT_NO_THROW(BrvSearchFilterRequest::fromJson(parse(complete)));
    const struct {
        const char* name;
        QByteArray json;
    } broken[] = {
        {"no take", R"({"skip":0,"filter":[],"Sorting":{"fieldName":"Id","orderBy":"ASC"},"isAnd":true})"},
        {"sorting in lower case", R"({"take":1,"skip":0,"filter":[],"sorting":{"fieldName":"Id","orderBy":"ASC"},"isAnd":true})"},
        {"an unknown order", R"({"take":1,"skip":0,"filter":[],"Sorting":{"fieldName":"Id","orderBy":"asc"},"isAnd":true})"},
        {"a filter type in lower case",
         R"({"take":1,"skip":0,"filter":[{"fieldName":"a","value":"b","type":"contains","isMultiSet":false}],"Sorting":{"fieldName":"Id","orderBy":"ASC"},"isAnd":true})"},
        {"a filter without its flag",
         R"({"take":1,"skip":0,"filter":[{"fieldName":"a","value":"b","type":"Contains"}],"Sorting":{"fieldName":"Id","orderBy":"ASC"},"isAnd":true})"},
        {"an unknown list mode",
         R"({"take":1,"skip":0,"filter":[],"Sorting":{"fieldName":"Id","orderBy":"ASC"},"isAnd":true,"listMode":"All"})"},
    };
    // Each broken case differs from complete in a single respect: a missing key, a key or enum
    // text in the wrong case, a filter without isMultiSet, or a list mode that is not known.
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(BrvSearchFilterRequest::fromJson(parse(c.json)), JsonDecodingError);
    }
    // An explicit null for an optional field reads as nullopt rather than throwing.
    const BrvSearchFilterRequest withNulls = BrvSearchFilterRequest::fromJson(parse(
        R"({"take":1,"skip":0,"filter":[],"Sorting":{"fieldName":"Id","orderBy":"ASC"},"isAnd":true,"read":null,"listMode":null})"));
    EXPECT_EQ(withNulls.read, std::nullopt);
    EXPECT_EQ(withNulls.listMode, std::nullopt);
}
