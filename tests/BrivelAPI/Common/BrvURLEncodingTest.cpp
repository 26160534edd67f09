/*
 * Checks the query encoder with table cases and with whole URLs. Parameters come out sorted by key
 * and booleans come out as 1 or 0. Arrays and nested objects become bracketed keys whose brackets
 * are percent-encoded. Reserved delimiters are escaped, while slash, question mark and the
 * unreserved marks stay literal. The second test checks that encode returns a URL unchanged when
 * there are no parameters, and otherwise appends the pairs after any existing query with an
 * ampersand.
 */
#include "BrivelAPI/Common/BrvURLEncoding.h"

#include <QJsonArray>

#include <gtest/gtest.h>

TEST(BrvURLEncodingTest, PairsAreSortedBracketedAndEscaped)
{
    // Keys are ordered by code unit, so capital Z (0x5A) sorts before a (0x61). A key holding an
    // empty array contributes no pair at all, so that case expects a null QString.
    const struct {
        const char* name;
        QJsonObject parameters;
        QString query;
    } cases[] = {
        {"sorted, boolean as 1, blank as %20", {{QStringLiteral("b"), QStringLiteral("x y")}, {QStringLiteral("a"), true}},
         QStringLiteral("a=1&b=x%20y")},
        {"capitals first", {{QStringLiteral("a"), 1}, {QStringLiteral("Z"), 2}}, QStringLiteral("Z=2&a=1")},
        {"false and numbers", {{QStringLiteral("f"), false}, {QStringLiteral("n"), 1000}, {QStringLiteral("h"), 0.5}},
         QStringLiteral("f=0&h=0.5&n=1000")},
        {"array elements with brackets", {{QStringLiteral("id"), QJsonArray{3, QStringLiteral("x")}}},
         QStringLiteral("id%5B%5D=3&id%5B%5D=x")},
        {"nested object", {{QStringLiteral("o"), QJsonObject{{QStringLiteral("k"), QJsonArray{true}}}}},
         QStringLiteral("o%5Bk%5D%5B%5D=1")},
        {"empty array gives nothing", {{QStringLiteral("e"), QJsonArray{}}}, QString()},
        {"delimiters escaped, slash and question mark kept", {{QStringLiteral("k&="), QStringLiteral(":#[]@!$&'()*+,;=/?~-._")}},
         QStringLiteral("k%26%3D=%3A%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D/?~-._")},
    };
    for (const auto& c : cases) {
        // The case name labels any failure inside this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrvURLEncoding::query(c.parameters), c.query);
    }
}

TEST(BrvURLEncodingTest, PairsFollowAnExistingQueryAndNothingIsAddedForNoParameters)
{
    const QUrl plain(QStringLiteral("https://cloud.example/api"));
    const QUrl withQuery(QStringLiteral("https://cloud.example/api?x=1"));
    EXPECT_EQ(BrvURLEncoding::encode(plain, {}).toEncoded(), "https://cloud.example/api");
    EXPECT_EQ(BrvURLEncoding::encode(withQuery, {}).toEncoded(), "https://cloud.example/api?x=1");
    EXPECT_EQ(BrvURLEncoding::encode(withQuery, {{QStringLiteral("a"), QStringLiteral("b c")}}).toEncoded(),
              "https://cloud.example/api?x=1&a=b%20c");
}
