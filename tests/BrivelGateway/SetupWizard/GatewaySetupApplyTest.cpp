/*
 * Checks the setup wizard's last step. problemBeforeSaving reports why a draft cannot be saved,
 * and save writes an accepted draft into Settings and the listener record. A saved draft read back
 * through GatewaySetupDraft::fromSaved must equal the draft with its listener address refreshed,
 * and the saved listener must be enabled.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupApply.h"

#include "BrivelGateway/Settings/ListenerSettingsRules.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

// Builds a draft with a constant AE title and the given port text, mode and retention text. Every
// other field keeps the draft's default.
GatewaySetupDraft draftWith(const QString& portText, GatewayAutoDeleteMode mode, const QString& retention)
{
    GatewaySetupDraft draft;
    draft.aeTitle = QStringLiteral("GATEWAY");
    draft.portText = portText;
    draft.autoDeleteMode = mode;
    draft.autoDeleteValueText = retention;
    return draft;
}

} // namespace

// The last guard before anything is saved: a draft the rules would have stopped earlier still saves nothing.
TEST(GatewaySetupApplyTest, ADraftWithoutAPortOrRetentionCountIsNotSaved)
{
    const struct {
        const char* name;
        GatewaySetupDraft draft;
        std::optional<QString> problem;
    } cases[] = {
        {"no port", draftWith({}, GatewayAutoDeleteMode::never, {}), ListenerSettingsRules::portInvalidMessage},
        {"port out of range", draftWith(QStringLiteral("70000"), GatewayAutoDeleteMode::never, {}),
         ListenerSettingsRules::portInvalidMessage},
        {"retention without a count", draftWith(QStringLiteral("11112"), GatewayAutoDeleteMode::days, {}),
         GatewaySetupApply::retentionMissingMessage},
        {"kept forever needs no count", draftWith(QStringLiteral("11112"), GatewayAutoDeleteMode::never, {}),
         std::nullopt},
        {"retention with a count", draftWith(QStringLiteral("11112"), GatewayAutoDeleteMode::days, QStringLiteral("7")),
         std::nullopt},
    };
    // An empty port or one outside 1 to 65535 gives the port message. Days without a count gives
    // the retention message, while never accepts an empty count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GatewaySetupApply::problemBeforeSaving(c.draft), c.problem);
    }
}

// What is saved is what the wizard starts from the next time, the title as the listener uses it.
TEST(GatewaySetupApplyTest, ASavedDraftIsTheNextDraft)
{
    TestHome home;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    // One Settings serves both cases, so the second save overwrites the first.
    Settings settings(defaults);
    const struct {
        const char* name;
        GatewaySetupDraft draft;
    } cases[] = {
        {"kept forever in the default folder", draftWith(QStringLiteral("11112"), GatewayAutoDeleteMode::never, {})},
        {"kept for days in a folder of its own", [&home] {
             // The draft is built in a lambda called at once, to change fields that draftWith
             // leaves at their defaults.
             GatewaySetupDraft draft = draftWith(QStringLiteral("4242"), GatewayAutoDeleteMode::days, QStringLiteral("7"));
             draft.destinationFolder = home.path();
             draft.advertiseWithBonjour = false;
             return draft;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySetupApply::save(c.draft, settings);
        GatewaySetupDraft expected = c.draft;
        // The draft from fromSaved carries a refreshed listener address, so the expected copy is
        // refreshed the same way.
        expected.refreshListenerAddress();
        EXPECT_EQ(GatewaySetupDraft::fromSaved(settings), expected);
        // A missing isEnabled would read as false, so this requires save to store it as true.
        EXPECT_TRUE(Settings::loadListenerSettings(defaults).isEnabled.value_or(false));
    }

    GatewaySetupDraft untidy = draftWith(QStringLiteral("11112"), GatewayAutoDeleteMode::never, {});
    untidy.aeTitle = QStringLiteral("  gateway ");
    GatewaySetupApply::save(untidy, settings);
    // The stored title is the formatted form of the untidy text, not the text as typed.
    EXPECT_EQ(Settings::loadListenerSettings(defaults).aeTitle, ListenerSettingsRules::formattedAETitle(untidy.aeTitle));
}
