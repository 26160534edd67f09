/*
 * Checks that the update banner keeps its message trimmed of surrounding white space. A blank,
 * empty or absent message is kept as none, with empty banner text. Each real change emits changed
 * exactly once.
 */
#include "BrivelGateway/App/GatewayPrompts.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(GatewayPromptsTest, TheUpdateBannerIsKeptTrimmedAndABlankOneIsNone)
{
    const struct {
        const char* name;
        std::optional<QString> given;
        std::optional<QString> kept;
    } cases[] = {
        {"a text", QStringLiteral("Critical update available. Install update now."),
         QStringLiteral("Critical update available. Install update now.")},
        {"white space and line breaks around it", QStringLiteral("\n  A text\t\r\n"), QStringLiteral("A text")},
        {"blank", QStringLiteral(" \n\t"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GatewayPrompts prompts;
        // Starting from a different message makes every case a real change, including none. So
        // exactly one changed signal is expected.
        prompts.setUpdateBannerMessage(QStringLiteral("Before"));
        QSignalSpy changed(&prompts, &GatewayPrompts::changed);
        prompts.setUpdateBannerMessage(c.given);
        EXPECT_EQ(prompts.updateBannerMessage(), c.kept);
        EXPECT_EQ(prompts.updateBannerText(), c.kept.value_or(QString()));
        EXPECT_EQ(changed.size(), 1);
        prompts.setUpdateBannerMessage(c.given);   // the same again changes nothing
        EXPECT_EQ(changed.size(), 1);
    }
}
