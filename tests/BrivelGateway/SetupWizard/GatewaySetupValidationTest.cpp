/*
 * Tests GatewaySetupValidation, which turns a setup draft into an ordered list of
 * GatewaySetupIssue values. listenerIssues checks the AE title, and checks the port against the
 * state of the last port check. localFilesIssues checks the folder probe result and the
 * auto-delete count. aeTitleHint and aeTitleHasError give the text shown under the AE title field
 * and must agree with the issue raised. Each test is a table of cases compared against the id,
 * message, severity and fix of the issues returned.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupValidation.h"

#include "BrivelGateway/Settings/ListenerSettingsRules.h"

#include "KorDCMCore/AETitleFormatter.h"

#include <gtest/gtest.h>

using namespace GatewaySetupValidation;
using namespace ListenerSettingsRules;

namespace {

// Issue ids in their order, so a whole list can be compared in one step.
QStringList ids(const QList<GatewaySetupIssue>& issues)
{
    QStringList found;
    for (const GatewaySetupIssue& issue : issues)
        found << issue.id;
    return found;
}

// Only the AE title and port text are set; every other draft field keeps its default.
GatewaySetupDraft draftWith(const QString& aeTitle, const QString& portText)
{
    GatewaySetupDraft draft;
    draft.aeTitle = aeTitle;
    draft.portText = portText;
    return draft;
}

} // namespace

TEST(GatewaySetupValidationTest, AETitlesGetAHintAndAtMostOneIssue)
{
    // A hint alone is not an error. A title that only changes when formatted gets a hint but no
    // issue, while a blank or spaces-only title, or one with no letter or number, gets both.
    const struct {
        const char* name;
        QString aeTitle;
        std::optional<QString> issue;
        std::optional<QString> hint;
        bool hasError;
    } cases[] = {
        {"empty", QString(), QStringLiteral("listener.ae.required"), QStringLiteral("AE Title is required."), true},
        {"only spaces", QStringLiteral("   "), QStringLiteral("listener.ae.required"), QStringLiteral("AE Title is required."),
         true},
        {"nothing usable", QStringLiteral("\\\\"), QStringLiteral("listener.ae.invalid"),
         QStringLiteral("AE Title must include at least one letter or number."), true},
        {"already formatted", QStringLiteral("GATEWAY"), std::nullopt, std::nullopt, false},
        {"spaces around", QStringLiteral("  GATEWAY "), std::nullopt, std::nullopt, false},
        {"formatted differently", QStringLiteral("Gateway\\One"), std::nullopt,
         QStringLiteral("Will be formatted as: ") + AETitleFormatter::format(QStringLiteral("Gateway\\One")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<GatewaySetupIssue> issues = listenerIssues(draftWith(c.aeTitle, QStringLiteral("104")), {});
        // Only AE issues are compared, because port 104 with an empty check state also raises a
        // pending port issue.
        const QStringList aeIssues = ids(issues).filter(QStringLiteral("listener.ae"));
        EXPECT_EQ(aeIssues, c.issue ? QStringList{*c.issue} : QStringList());
        EXPECT_EQ(aeTitleHint(c.aeTitle), c.hint);
        EXPECT_EQ(aeTitleHasError(c.aeTitle), c.hasError);
        if (c.issue) {
            // first() is the AE issue, so it comes before that port issue. The hint shown under
            // the field is the same text as the issue's message.
            EXPECT_EQ(issues.first().fixAction, GatewaySetupIssueFixAction::restoreRecommendedAETitle);
            EXPECT_EQ(issues.first().message, *c.hint) << "the hint and the issue say the same";
        }
    }
}

TEST(GatewaySetupValidationTest, ThePortIssueFollowsTheStateOfItsCheck)
{
    using Severity = GatewaySetupIssueSeverity;
    // In these cases the last part of the check state gives the first port this user may open and
    // whether the port was seen taken. The low-port message appears only when the port is below
    // that first port and was not seen taken, as with 104 against 1024. At 0, or for port 1024
    // itself, the issue falls back to "in use". A parse failure wins over a running check, and a
    // check of a different port counts as never checked.
    const struct {
        const char* name;
        QString portText;
        PortCheckState check;
        std::optional<QString> id;
        QString message;
        Severity severity;
        std::optional<GatewaySetupIssueFixAction> fix;
    } cases[] = {
        {"does not parse", QStringLiteral("0"), {}, QStringLiteral("listener.port.invalid"),
         QStringLiteral("Port must be a number between 1 and 65535."), Severity::error,
         GatewaySetupIssueFixAction::restoreRecommendedPort},
        {"does not parse, though being checked", QStringLiteral(""), {true, std::nullopt, std::nullopt, {}},
         QStringLiteral("listener.port.invalid"), QStringLiteral("Port must be a number between 1 and 65535."),
         Severity::error, GatewaySetupIssueFixAction::restoreRecommendedPort},
        {"being checked", QStringLiteral("104"), {true, 104, true, {}}, QStringLiteral("listener.port.checking"),
         QStringLiteral("Checking whether port 104 is available..."), Severity::warning, std::nullopt},
        {"checked and free", QStringLiteral("104"), {false, 104, true, {}}, std::nullopt, QString(), Severity::error,
         std::nullopt},
        {"checked and taken", QStringLiteral("104"), {false, 104, false, {1024, true}},
         QStringLiteral("listener.port.unavailable"), QStringLiteral("Port 104 is already in use by another process."),
         Severity::error, GatewaySetupIssueFixAction::suggestAvailablePort},
        {"a low port this user may not open", QStringLiteral("104"), {false, 104, false, {1024, false}},
         QStringLiteral("listener.port.unavailable"),
         QStringLiteral("Port 104 is below 1024, and this user may not open ports below 1024. Choose port 1024 or above, "
                        "or give Brivel Gateway the right to open low ports (CAP_NET_BIND_SERVICE)."),
         Severity::error, GatewaySetupIssueFixAction::suggestAvailablePort},
        {"the first unprivileged port, taken", QStringLiteral("1024"), {false, 1024, false, {1024, false}},
         QStringLiteral("listener.port.unavailable"), QStringLiteral("Port 1024 is already in use by another process."),
         Severity::error, GatewaySetupIssueFixAction::suggestAvailablePort},
        {"a system that lets anyone open low ports", QStringLiteral("104"), {false, 104, false, {0, false}},
         QStringLiteral("listener.port.unavailable"), QStringLiteral("Port 104 is already in use by another process."),
         Severity::error, GatewaySetupIssueFixAction::suggestAvailablePort},
        {"another port was checked", QStringLiteral("104"), {false, 105, true, {}}, QStringLiteral("listener.port.pending"),
         QStringLiteral("Port availability has not been verified yet."), Severity::error, std::nullopt},
        {"never checked", QStringLiteral("104"), {}, QStringLiteral("listener.port.pending"),
         QStringLiteral("Port availability has not been verified yet."), Severity::error, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<GatewaySetupIssue> issues = listenerIssues(draftWith(QStringLiteral("GATEWAY"), c.portText), c.check);
        if (!c.id) {
            EXPECT_TRUE(issues.isEmpty());
            continue;
        }
        // GATEWAY raises no AE issue, and each case raises at most one port issue, so the list
        // holds exactly that one.
        ASSERT_EQ(issues.size(), 1);
        EXPECT_EQ(issues.first(), (GatewaySetupIssue{*c.id, GatewaySetupStep::listener, GatewaySetupIssueField::port,
                                                     c.message, c.severity, c.fix}));
    }
}

TEST(GatewaySetupValidationTest, RetentionCountsMustFitTheirMode)
{
    // Days run from 1 to 3650 and months from 1 to 120. A twenty-digit number, an empty text and a
    // text that is not plain ASCII digits are all refused, while never accepts any text.
    const struct {
        GatewayAutoDeleteMode mode;
        const char* text;
        std::optional<QString> id;
    } cases[] = {
        {GatewayAutoDeleteMode::days, "3650", std::nullopt},
        {GatewayAutoDeleteMode::days, "1", std::nullopt},
        {GatewayAutoDeleteMode::days, "3651", QStringLiteral("local.auto_delete.days.invalid")},
        {GatewayAutoDeleteMode::days, "0", QStringLiteral("local.auto_delete.days.invalid")},
        {GatewayAutoDeleteMode::days, "", QStringLiteral("local.auto_delete.days.invalid")},
        {GatewayAutoDeleteMode::days, "99999999999999999999", QStringLiteral("local.auto_delete.days.invalid")},
        {GatewayAutoDeleteMode::months, "120", std::nullopt},
        {GatewayAutoDeleteMode::months, "121", QStringLiteral("local.auto_delete.months.invalid")},
        {GatewayAutoDeleteMode::months, "\u0661", QStringLiteral("local.auto_delete.months.invalid")},
        {GatewayAutoDeleteMode::never, "abc", std::nullopt},
        {GatewayAutoDeleteMode::never, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.rawValue().toStdString() + " " + c.text);
        GatewaySetupDraft draft;
        draft.autoDeleteMode = c.mode;
        draft.autoDeleteValueText = QString::fromUtf8(c.text);
        // An empty folder result carries no folder issues, so only a retention issue can appear.
        const QList<GatewaySetupIssue> issues = localFilesIssues(draft, {});
        EXPECT_EQ(ids(issues), c.id ? QStringList{*c.id} : QStringList());
        if (c.id) {
            EXPECT_EQ(issues.first().field, GatewaySetupIssueField::autoDeleteValue);
            EXPECT_EQ(issues.first().fixAction, GatewaySetupIssueFixAction::restoreRecommendedLocalDefaults);
            EXPECT_EQ(issues.first().message, c.mode == GatewayAutoDeleteMode::days
                                                  ? QStringLiteral("Auto-delete in days must be a number between 1 and 3650.")
                                                  : QStringLiteral("Auto-delete in months must be a number between 1 and 120."));
        }
    }
}

// Folder issues come first, access before writing, then retention. The draft's default count text
// is refused in days mode, which supplies the retention issue.
TEST(GatewaySetupValidationTest, BothFolderProblemsComeBeforeTheRetentionIssue)
{
    GatewaySetupDraft draft;
    draft.autoDeleteMode = GatewayAutoDeleteMode::days;
    const GatewaySetupFolderProbe::FolderValidationResult folder{QStringLiteral("/x"), QStringLiteral("gone"),
                                                                 QStringLiteral("read-only")};
    const QList<GatewaySetupIssue> issues = localFilesIssues(draft, folder);
    EXPECT_EQ(ids(issues), (QStringList{QStringLiteral("local.folder.bookmark"), QStringLiteral("local.folder.writable"),
                                        QStringLiteral("local.auto_delete.days.invalid")}));
    // The probe's own messages pass through unchanged as the issue messages.
    EXPECT_EQ(issues[0].message, QStringLiteral("gone"));
    EXPECT_EQ(issues[0].fixAction, GatewaySetupIssueFixAction::useDefaultFolder);
    EXPECT_EQ(issues[1].message, QStringLiteral("read-only"));
    // Access trouble offers the default folder, while write trouble offers running the probe
    // again.
    EXPECT_EQ(issues[1].fixAction, GatewaySetupIssueFixAction::rerunFolderProbe);
}
