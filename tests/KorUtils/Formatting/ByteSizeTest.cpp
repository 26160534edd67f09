/*
 * Checks two formatters. FileSizeFormatter::format takes megabytes and picks KB below 1, MB with
 * one decimal below 1024, and GB with two decimals from 1024 on. ByteSize pairs a value with a
 * unit, converts between units by factors of 1024, describes and formats itself, and maps units to
 * and from their raw names.
 */
#include "KorUtils/Formatting/ByteSize.h"

#include "KorUtils/MetaEnumCases.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

TEST(ByteSizeTest, SizesInMegabytesTakeTheUnitThatSuitsThem)
{
    const struct { double megabytes; const char* text; } cases[] = {
        {0.5, "512 KB"}, {0, "0 KB"}, {1, "1.0 MB"}, {1023.96, "1024.0 MB"}, {1024, "1.00 GB"}, {2560, "2.50 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megabytes);
        EXPECT_EQ(FileSizeFormatter::format(c.megabytes), QString::fromLatin1(c.text));
    }
    EXPECT_TRUE(FileSizeFormatter::format(-3).endsWith(QStringLiteral(" KB")));
}

TEST(ByteSizeTest, ConversionsAndTexts)
{
    // The C locale fixes the decimal point that description and formatted use.
    QLocale::setDefault(QLocale::c());
    const ByteSize oneAndAHalf(1.5, ByteSize::Unit::megabytes);
    EXPECT_EQ(oneAndAHalf.description(), QStringLiteral("1.50 MB"));
    EXPECT_EQ(oneAndAHalf.converted(ByteSize::Unit::kilobytes), ByteSize(1536.0, ByteSize::Unit::kilobytes));
    const ByteSize twoKilobytes = ByteSize(qint64(2048), ByteSize::Unit::bytes).converted(ByteSize::Unit::kilobytes);
    EXPECT_EQ(twoKilobytes, ByteSize(2.0, ByteSize::Unit::kilobytes));
    EXPECT_EQ(twoKilobytes.converted(ByteSize::Unit::bytes), ByteSize(2048.0, ByteSize::Unit::bytes));
    EXPECT_EQ(ByteSize(1.0, ByteSize::Unit::terabytes).converted(ByteSize::Unit::gigabytes).value, 1024.0);

    const struct { ByteSize size; const char* text; } cases[] = {
        {{qint64(1), ByteSize::Unit::bytes}, "1 byte"},
        {{qint64(512), ByteSize::Unit::bytes}, "512 bytes"},
        {{qint64(2048), ByteSize::Unit::bytes}, "2 KB"},
        {oneAndAHalf, "1.5 MB"},
        {{3.25, ByteSize::Unit::gigabytes}, "3.25 GB"},
        {{std::numeric_limits<double>::infinity(), ByteSize::Unit::bytes}, "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.size.formatted(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(ByteSize::unitFromRawValue(QStringLiteral("gigabytes")), ByteSize::Unit::gigabytes);
    EXPECT_EQ(ByteSize::unitFromRawValue(QStringLiteral("GB")), std::nullopt);
    // Every enum case must round-trip through rawValue, while the short label "GB" above is not a
    // raw value.
    for (const ByteSize::Unit unit : metaEnumCases<ByteSize::Unit>())
        EXPECT_EQ(ByteSize::unitFromRawValue(ByteSize::rawValue(unit)), unit) << ByteSize::rawValue(unit).toStdString();
}
