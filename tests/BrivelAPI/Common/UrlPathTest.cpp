/*
 * Checks the URL path helpers. appendingPathComponents percent-encodes each value into exactly one
 * segment and keeps the base query. It returns an invalid URL for an empty, dot or dot-dot value.
 * appendingPath adds a fixed path with its slashes kept.
 */
#include "BrivelAPI/Common/UrlPath.h"

#include <gtest/gtest.h>

TEST(UrlPathTest, EachValueBecomesExactlyOneEncodedSegment)
{
    // A slash, question mark, hash or percent inside a value is escaped, so 1.2/../../admin stays
    // one segment and cannot climb the path. A separating slash is added only when the base lacks
    // a trailing one: base v2 gains /api/42.
    const struct {
        const char* name;
        QString base;
        QStringList segments;
        QByteArray expected;
    } cases[] = {
        {"no segments", QStringLiteral("https://cloud.example/base/?q=1"), {}, "https://cloud.example/base/?q=1"},
        {"after a trailing slash", QStringLiteral("https://cloud.example/"), {QStringLiteral("studies"), QStringLiteral("1.2.3")},
         "https://cloud.example/studies/1.2.3"},
        {"without one", QStringLiteral("https://cloud.example/v2"), {QStringLiteral("api"), QStringLiteral("42")},
         "https://cloud.example/v2/api/42"},
        {"a slash stays inside its segment", QStringLiteral("https://cloud.example/"),
         {QStringLiteral("studies"), QStringLiteral("1.2/../../admin")}, "https://cloud.example/studies/1.2%2F..%2F..%2Fadmin"},
        {"query and fragment characters", QStringLiteral("https://cloud.example/"), {QStringLiteral("a?b#c%d e")},
         "https://cloud.example/a%3Fb%23c%25d%20e"},
        {"non-ASCII", QStringLiteral("https://cloud.example/"), {QStringLiteral("Müller")}, "https://cloud.example/M%C3%BCller"},
        {"the query stays", QStringLiteral("https://cloud.example/x?k=v"), {QStringLiteral("y")}, "https://cloud.example/x/y?k=v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UrlPath::appendingPathComponents(QUrl(c.base), c.segments).toEncoded(), c.expected);
    }
}

TEST(UrlPathTest, SegmentsThatWouldMoveThePathGiveNoURL)
{
    // These values would vanish or move the path on normalisation, so each must make the whole
    // result invalid rather than be skipped.
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(UrlPath::appendingPathComponents(QUrl(QStringLiteral("https://cloud.example/")),
                                                      {QStringLiteral("studies"), bad})
                         .isValid());
    }
}

TEST(UrlPathTest, AFixedPathKeepsItsSlashes)
{
    EXPECT_EQ(UrlPath::appendingPath(QUrl(QStringLiteral("https://cloud.example/")), QStringLiteral("api/user")).toEncoded(),
              "https://cloud.example/api/user");
}
