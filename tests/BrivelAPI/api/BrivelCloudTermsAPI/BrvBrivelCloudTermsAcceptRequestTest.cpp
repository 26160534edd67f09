/*
 * Tests that accept and decline requests write the client time in UTC, with exactly three
 * millisecond digits, whatever zone the given QDateTime carries. Also tests that the acceptance
 * JSON holds exactly six text keys, with values kept as given, and that it decodes back to an
 * equal request.
 */
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAcceptRequest.h"

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsDeclineRequest.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(BrvBrivelCloudTermsAcceptRequestTest, ClientTimesAreWrittenInUtcWithThreeMillisecondDigits)
{
    // Zurich is UTC+2 in May, so 10:30 becomes 08:30Z. A fixed +3600 s offset at 00:15 on 1
    // January rolls back to 23:15 on 31 December 2023, and 7 ms is padded to .007.
    const struct {
        const char* name;
        QDateTime time;
        QString expected;
    } cases[] = {
        {"UTC", QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 250), Qt::UTC),
         QStringLiteral("2024-05-01T08:30:00.250Z")},
        {"whole second", QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC),
         QStringLiteral("2024-05-01T08:30:00.000Z")},
        {"another zone", QDateTime(QDate(2024, 5, 1), QTime(10, 30, 0, 250), QTimeZone("Europe/Zurich")),
         QStringLiteral("2024-05-01T08:30:00.250Z")},
        {"an offset across midnight", QDateTime(QDate(2024, 1, 1), QTime(0, 15, 0, 7), QTimeZone(3600)),
         QStringLiteral("2023-12-31T23:15:00.007Z")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BrvBrivelCloudTermsAcceptRequest accept(QStringLiteral("3"), c.time, QStringLiteral("d"),
                                                      QStringLiteral("n"), QStringLiteral("12"),
                                                      QStringLiteral("2.3.4"));
        EXPECT_EQ(accept.clientTimestamp, c.expected);
        // The decline request formats the same time into exactly the same text.
        EXPECT_EQ(BrvBrivelCloudTermsDeclineRequest(QStringLiteral("3"), c.time).clientTimestamp, c.expected);
    }
}

TEST(BrvBrivelCloudTermsAcceptRequestTest, TheAcceptanceHasExactlySixTexts)
{
    // The trailing space in "3 " shows that the version is not trimmed.
    const BrvBrivelCloudTermsAcceptRequest accept(QStringLiteral("3 "), QDateTime::currentDateTimeUtc(),
                                                  QStringLiteral("d"), QStringLiteral("n"), QStringLiteral("12"),
                                                  QStringLiteral("2.3.4"));
    const QJsonObject json = accept.toJson();
    QStringList keys = json.keys();
    keys.sort();
    EXPECT_EQ(keys,
              (QStringList {"brivelVersion", "clientTimestamp", "deviceName", "deviceUID", "osVersion", "version"}));
    EXPECT_EQ(json.value(QStringLiteral("version")).toString(), QStringLiteral("3 "));   // not trimmed
    // Decoding the JSON gives back a request equal to the original.
    EXPECT_EQ(BrvBrivelCloudTermsAcceptRequest::fromJson(json), accept);
}
