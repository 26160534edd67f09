/*
 * Checks that JsonCoding::decode yields an integer only when the parsed number is whole and fits
 * the target type, and otherwise throws JsonDecodingError. It also checks that decoded dates throw
 * when the seconds exceed the range QDateTime can hold.
 */
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <gtest/gtest.h>

#include <limits>

TEST(JsonCodingTest, IntegersDecodeOnlyWhenTheNumberFitsTheirType)
{
    using JsonCoding::decode;
    using JsonCoding::fromFragment;
    // wide is the expected qint64 and narrow the expected int; nullopt means a throw. 2147483648
    // is 2³¹, which fits qint64 but not int. 1e3 is whole, so it decodes. 2⁶³, ±1e19, fractions,
    // strings, null and booleans all fail.
    const struct { const char* json; std::optional<qint64> wide; std::optional<int> narrow; } cases[] = {
        {"42", 42, 42},
        {"-7", -7, -7},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), std::nullopt},
        {"-9223372036854775808", std::numeric_limits<qint64>::min(), std::nullopt},
        {"2147483648", 2147483648LL, std::nullopt},
        {"1e3", 1000, 1000},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"-1e19", std::nullopt, std::nullopt},
        {"1e19", std::nullopt, std::nullopt},
        {"1e300", std::nullopt, std::nullopt},
        {"-1e300", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"\"3\"", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // fromFragment parses a bare JSON value, not only an object or array.
        const QJsonValue json = fromFragment(c.json);
        if (c.wide) {
            EXPECT_EQ(decode<qint64>(json), *c.wide);
        } else {
            EXPECT_THROW(decode<qint64>(json), JsonDecodingError);
        }
        if (c.narrow) {
            EXPECT_EQ(decode<int>(json), *c.narrow);
        } else {
            EXPECT_THROW(decode<int>(json), JsonDecodingError);
        }
    }
}

TEST(JsonCodingTest, DatesPastWhatADateHoldsFailToDecode)
{
    using JsonCoding::decode;
    // Seconds count from 2001-01-01 UTC, so 0.5 is 500 ms after that instant. 1e16 seconds is 1e19
    // ms, which is beyond the qint64 milliseconds a QDateTime stores.
    EXPECT_EQ(decode<QDateTime>(QJsonValue(0.5)), QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));
    for (const double seconds : {1e300, -1e300, 1e16}) {
        SCOPED_TRACE(seconds);
        EXPECT_THROW(decode<QDateTime>(QJsonValue(seconds)), JsonDecodingError);
    }
}
