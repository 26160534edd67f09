/*
 * Checks the text rules behind the listener's port field. parsePort accepts a whole number from 1
 * to 65535 after trimming surrounding whitespace, and it allows leading zeros and a plus sign.
 * parseDecimalInteger covers the full signed 64-bit range, and keepNumericCharacters filters
 * typing down to numeric characters.
 */
#include "BrivelGateway/Settings/ListenerSettingsRules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ListenerSettingsRules;

TEST(ListenerSettingsRulesTest, PortTextsParseAsWholeNumbersFromOneTo65535)
{
    const struct {
        const char* text;
        std::optional<qint64> port;
    } cases[] = {
        {"65535", 65535},
        {"1", 1},
        {"08080", 8080},
        {" 104\n", 104},
        {"+80", 80},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1 1", std::nullopt},
        {"99999999999999999999", std::nullopt},   // beyond 64 bits: not a number at all
        {"\u0661\u0660\u0664", std::nullopt},      // Arabic-Indic digits: ASCII digits only
        {"\uFF11\uFF10\uFF14", std::nullopt},      // full-width digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The text comes in as UTF-8, so the non-ASCII digit cases reach the parser as real
        // Unicode characters.
        EXPECT_EQ(parsePort(QString::fromUtf8(c.text)), c.port);
    }
}

TEST(ListenerSettingsRulesTest, DecimalIntegersReachBothEndsOf64BitsAndNoFurther)
{
    // Both limits of qint64 parse exactly, one past either limit fails, and leading zeros are
    // accepted.
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("9223372036854775808")), std::nullopt);
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("-9223372036854775809")), std::nullopt);
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("007")), 7);
}

TEST(ListenerSettingsRulesTest, OnlyNumericCharactersAreKeptFromATypedText)
{
    // The filter is wider than the parser. Any Unicode numeric character survives, including
    // digits of other scripts and fractions, and a character made of a surrogate pair is kept with
    // both of its halves.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"11a15", "1115"},
        {"abc", ""},
        {"10 4", "104"},
        {"\u0661\u0662", "\u0661\u0662"},          // kept, though they will not parse
        {"\u00BD7", "\u00BD7"},                    // a vulgar fraction is numeric too
        {"\U0001D7D9\U0001D7DA", "\U0001D7D9\U0001D7DA"},   // outside the basic plane, kept whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(keepNumericCharacters(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept));
    }
}
