#include "KorDCMCore/AETitleFormatter.h"

#include <gtest/gtest.h>

TEST(AETitleFormatterTest, FormsATitleOrNothing)
{
    const struct {
        const char* name;
        QString input;
        QString title;
    } cases[] = {
        {"valid title", QStringLiteral("GATEWAY"), QStringLiteral("GATEWAY")},
        {"valid with case, space and signs", QStringLiteral("My GW_01-b.x"), QStringLiteral("My GW_01-b.x")},
        {"sixteen characters", QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("ABCDEFGHIJKLMNOP")},
        {"too long", QStringLiteral("ABCDEFGHIJKLMNOPQRS"), QStringLiteral("ABCDEFGHIJKLMNOP")},
        {"space at the cut", QStringLiteral("ABCDEFGHIJKLMNO PQ"), QStringLiteral("ABCDEFGHIJKLMNO")},
        {"spaces around", QStringLiteral("  host  "), QStringLiteral("host")},
        {"accents", QStringLiteral("Zoë’s Müller-PC"), QStringLiteral("Zoes Muller-PC")},
        {"full-width letters", QStringLiteral("ＧＷ１"), QStringLiteral("GW1")},
        {"backslash, the value separator", QStringLiteral("A\\B"), QStringLiteral("AB")},
        {"control characters", QStringLiteral("line\nbreak\ttab"), QStringLiteral("linebreaktab")},
        {"dropped characters do not count towards the limit", QStringLiteral("日本語のコンピューター ABC"), QStringLiteral("ABC")},
        {"no letter or digit", QStringLiteral("-- __ .."), QString()},
        {"only other scripts", QStringLiteral("日本語"), QString()},
        {"only spaces", QStringLiteral("    "), QString()},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = AETitleFormatter::format(c.input);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(AETitleFormatter::format(title), title);   // a formed title is a valid one
    }
}
