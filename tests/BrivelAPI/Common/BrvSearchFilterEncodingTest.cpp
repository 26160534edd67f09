/*
 * Checks how a search request's JSON becomes a URL query and how that query is added to a URL. The
 * expected strings show keys in sorted order, a Sorting object spread into Sorting.fieldName and
 * Sorting.orderBy, each filter condition written as one pair whose value is its own escaped
 * key=value list, and arrays giving one pair per element. encode() adds the query after any query
 * the URL already has.
 */
#include "BrivelAPI/Common/BrvSearchFilterEncoding.h"
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"

#include <QJsonArray>

#include <gtest/gtest.h>

TEST(BrvSearchFilterEncodingTest, ASearchRequestBecomesTheListQuery)
{
    // One filter condition with no sort order: Sorting falls back to Id ascending, and the
    // condition's fields are joined with "&", with "=" written as %3D and "&" as %26.
    const BrvSearchFilterRequest request(1000, 0, {BrvFilterRequest(QStringLiteral("N"), QStringLiteral("V"))}, std::nullopt, true);
    EXPECT_EQ(BrvSearchFilterEncoding::query(request.toJson()),
              QStringLiteral("Sorting.fieldName=Id&Sorting.orderBy=ASC"
                             "&filter=fieldName%3DN%26isMultiSet%3Dfalse%26type%3DContains%26value%3DV"
                             "&isAnd=true&skip=0&take=1000"));
}

TEST(BrvSearchFilterEncodingTest, ValuesAreWrittenAndEscapedAsTheListsExpect)
{
    // Arrays keep their order ("f=b" before "f=a"), an empty object still gives "o=", an empty
    // array gives no pair at all, and a Sorting that is not an object of texts is left out while
    // the other keys stay.
    const struct {
        const char* name;
        QJsonObject parameters;
        QString query;
    } cases[] = {
        {"two conditions, one pair each, in order",
         {{QStringLiteral("filter"), QJsonArray{QJsonObject{{QStringLiteral("f"), QStringLiteral("b")}},
                                                 QJsonObject{{QStringLiteral("f"), QStringLiteral("a")}}}}},
         QStringLiteral("filter=f%3Db&filter=f%3Da")},
        {"booleans as words", {{QStringLiteral("read"), false}, {QStringLiteral("isAnd"), true}},
         QStringLiteral("isAnd=true&read=false")},
        {"numbers", {{QStringLiteral("n"), 1000}, {QStringLiteral("h"), 0.5}}, QStringLiteral("h=0.5&n=1000")},
        {"blank, & and = escaped in a plain pair", {{QStringLiteral("q"), QStringLiteral("a b&c=d")}},
         QStringLiteral("q=a%20b%26c%3Dd")},
        {"the same escaping inside a condition", {{QStringLiteral("filter"), QJsonObject{{QStringLiteral("value"), QStringLiteral("a&b=c d")}}}},
         QStringLiteral("filter=value%3Da%26b%3Dc%20d")},
        {"an empty object", {{QStringLiteral("o"), QJsonObject{}}}, QStringLiteral("o=")},
        {"an empty array gives no pair", {{QStringLiteral("filter"), QJsonArray{}}}, QString()},
        {"sort fields are escaped like any value",
         {{QStringLiteral("Sorting"), QJsonObject{{QStringLiteral("fieldName"), QStringLiteral("a&b=1")}}}},
         QStringLiteral("Sorting.fieldName=a%26b%3D1")},
        {"a sort order that is no object of texts is dropped",
         {{QStringLiteral("Sorting"), QJsonObject{{QStringLiteral("fieldName"), 3}}}, {QStringLiteral("take"), 1}},
         QStringLiteral("take=1")},
        {"a sort order that is no object at all", {{QStringLiteral("Sorting"), QStringLiteral("Id")}}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrvSearchFilterEncoding::query(c.parameters), c.query);
    }
}

TEST(BrvSearchFilterEncodingTest, TheURLChangesOnlyWhenThereIsSomethingToAdd)
{
    const QUrl plain(QStringLiteral("https://cloud.example/api/cases"));
    const QUrl withQuery(QStringLiteral("https://cloud.example/api/cases?mine=1"));
    const QJsonObject onlyEmptyArray{{QStringLiteral("filter"), QJsonArray{}}};
    // Both nullopt and an empty object leave the URL exactly as it was.
    EXPECT_EQ(BrvSearchFilterEncoding::encode(withQuery, std::nullopt), withQuery);
    EXPECT_EQ(BrvSearchFilterEncoding::encode(withQuery, QJsonObject{}), withQuery);
    EXPECT_EQ(BrvSearchFilterEncoding::encode(withQuery, QJsonObject{{QStringLiteral("take"), 5}}).toEncoded(),
              "https://cloud.example/api/cases?mine=1&take=5");
    // A query that comes out empty still adds "&" to a URL that already has a query, but adds
    // nothing to one without.
    EXPECT_EQ(BrvSearchFilterEncoding::encode(withQuery, onlyEmptyArray).toEncoded(), "https://cloud.example/api/cases?mine=1&");
    EXPECT_EQ(BrvSearchFilterEncoding::encode(plain, onlyEmptyArray).query(), QString());
    // An invalid URL stays invalid even when there is a pair to add.
    EXPECT_FALSE(BrvSearchFilterEncoding::encode(QUrl(), QJsonObject{{QStringLiteral("take"), 5}}).isValid());
}
