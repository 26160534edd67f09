/*
 * Checks that BrvDicomTag is built only from its exact eight-digit upper-case hexadecimal text,
 * rejecting lower case, a leading space and the comma form, and that all 22 cases have well-formed
 * raw values.
 */
#include "BrivelAPI/api/DicomWeb/BrvDicomTag.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(BrvDicomTagTest, IsMadeOnlyFromItsExactText)
{
    EXPECT_EQ(BrvDicomTag::fromRawValue(QStringLiteral("0020000D")), BrvDicomTag(BrvDicomTag::studyInstanceUID));
    EXPECT_EQ(BrvDicomTag::fromRawValue(QStringLiteral("0020000d")), std::nullopt);
    EXPECT_EQ(BrvDicomTag::fromRawValue(QStringLiteral(" 0020000D")), std::nullopt);
    EXPECT_EQ(BrvDicomTag::fromRawValue(QStringLiteral("0020,000D")), std::nullopt);
    // Every case has a tag of its own: eight upper-case hexadecimal digits.
    const QList<BrvDicomTag> cases = BrvDicomTag::allCases();
    EXPECT_EQ(cases.size(), 22);
    QSet<QString> seen;
    for (const BrvDicomTag tag : cases) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(tag.rawValue()).hasMatch()) << qPrintable(tag.rawValue());
        seen.insert(tag.rawValue());
    }
    // A set as large as the list means no two cases share a raw value.
    EXPECT_EQ(seen.size(), cases.size());
}
