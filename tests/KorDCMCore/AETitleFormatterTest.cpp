/*
 * Tests turning text into a DICOM application entity title: letters are upper-cased, leading and
 * trailing spaces trimmed, characters such as the apostrophe, backslash, accented letters and
 * newlines removed, and the result cut to 16 characters. A space left at the end by the cut is
 * dropped too ("abcdefghijklmno pq" gives 15 letters), and text with nothing allowed gives an
 * empty title.
 */
#include "KorDCMCore/AETitleFormatter.h"

#include <gtest/gtest.h>

TEST(AETitleFormatterTest, TitlesKeepWhatDicomAllowsAndAtMostSixteenCharacters)
{
    const struct {
        QString text;
        QString title;
    } cases[] = {
        {QStringLiteral("pacs-gw.local"), QStringLiteral("PACS-GW.LOCAL")},
        {QStringLiteral("  ct scanner 2  "), QStringLiteral("CT SCANNER 2")},
        {QStringLiteral("radiology-workstation-3"), QStringLiteral("RADIOLOGY-WORKST")},
        {QStringLiteral("Jane's\\Mac\u00e9\n"), QStringLiteral("JANESMAC")},
        {QStringLiteral("abcdefghijklmno pq"), QStringLiteral("ABCDEFGHIJKLMNO")},
        {QStringLiteral("\u00e9\u00e8\\"), QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AETitleFormatter::format(c.text), c.title);
    }
}
