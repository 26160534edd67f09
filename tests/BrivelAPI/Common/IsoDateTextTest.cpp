/*
 * Checks that both date parsers accept only a strict UTC timestamp with whole seconds and a Z
 * suffix. It also checks that decode turns a rejected JSON text, or a non-text value, into a
 * JsonDecodingError naming the text.
 */
#include "BrivelAPI/Common/IsoDateText.h"

#include "KorUtils/KorUtilsError.h"

#include <gtest/gtest.h>

TEST(IsoDateTextTest, OnlyWholeSecondsInUtcAreDates)
{
    // Fractional seconds, offsets, a missing zone, unpadded fields, 29 February of 2023, hour 24
    // and a leading blank must all give nullopt. A local-time gap still parses because the value
    // is UTC.
    const struct {
        const char* text;
        std::optional<QDateTime> date;
    } cases[] = {
        {"2024-03-01T10:20:30Z", QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC)},
        {"2024-03-31T02:30:00Z", QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC)},   // a gap in local time
        {"2024-02-29T23:59:59Z", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC)},
        {"2024-03-01T10:20:30.123Z", std::nullopt},
        {"2024-03-01T10:20:30+01:00", std::nullopt},
        {"2024-03-01T10:20:30", std::nullopt},
        {"2024-3-1T10:20:30Z", std::nullopt},
        {"2023-02-29T10:20:30Z", std::nullopt},
        {"2024-03-01T24:00:00Z", std::nullopt},
        {" 2024-03-01T10:20:30Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsoDateText::iSO8601Date(QString::fromLatin1(c.text)), c.date);
        EXPECT_EQ(IsoDateText::iSO8601UTCDate(QString::fromLatin1(c.text)), c.date);
    }
}

TEST(IsoDateTextTest, AReplyDateThatDoesNotParseNamesItsText)
{
    try {
        IsoDateText::decode(QJsonValue(QStringLiteral("2024-03-01T10:20:30.123Z")));
        FAIL() << "decoded";
    } catch (const JsonDecodingError& error) {
        EXPECT_STREQ(error.what(), "Cannot decode date string 2024-03-01T10:20:30.123Z");
    }
    // A JSON number is not a date text, so it must throw as well.
    EXPECT_THROW(IsoDateText::decode(QJsonValue(1700000000)), JsonDecodingError);
}
