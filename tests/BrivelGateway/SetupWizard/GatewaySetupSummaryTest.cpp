/*
 * Tests GatewaySetupSummary, which builds the wizard's last step from the draft, the validation
 * issues and run-time inputs. preflightChecks makes one check per topic from listener and local
 * file issues plus PreflightInputs. preflightResult turns the checks that need attention into
 * summary issues. summaryRows and its text helpers show the draft as typed, and summaryText and
 * summaryPDFFileName produce the exported text and its name. The issue fixtures mirror what the
 * validation layer raises, so the tests follow each one onto a check's status, step and fix.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupSummary.h"

#include "BrivelGateway/App/DimseListenerViewModel.h"
#include "BrivelGateway/SetupWizard/GatewaySetupValidation.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace GatewaySetupSummary;
using Status = GatewaySetupPreflightCheckStatus;
using Fix = GatewaySetupIssueFixAction;

namespace {

// Built by hand as validation would raise it. Its restore fix is not carried over: the AE title
// check offers openListenerStep instead.
const GatewaySetupIssue aeRequired{QStringLiteral("listener.ae.required"), GatewaySetupStep::listener,
                                   GatewaySetupIssueField::aeTitle, QStringLiteral("AE Title is required."),
                                   GatewaySetupIssueSeverity::error, Fix::restoreRecommendedListenerDefaults};
// The only warning-severity fixture; it stands for a port check that is still running.
const GatewaySetupIssue portChecking{QStringLiteral("listener.port.checking"), GatewaySetupStep::listener,
                                     GatewaySetupIssueField::port, QStringLiteral("Checking whether port 104 is available..."),
                                     GatewaySetupIssueSeverity::warning, std::nullopt};
const GatewaySetupIssue portTaken{QStringLiteral("listener.port.unavailable"), GatewaySetupStep::listener,
                                  GatewaySetupIssueField::port, QStringLiteral("Port 104 is already in use by another process."),
                                  GatewaySetupIssueSeverity::error, Fix::suggestAvailablePort};
// It has no fix action, so the port check falls back to openListenerStep.
const GatewaySetupIssue portPending{QStringLiteral("listener.port.pending"), GatewaySetupStep::listener,
                                    GatewaySetupIssueField::port, QStringLiteral("Port availability has not been verified yet."),
                                    GatewaySetupIssueSeverity::error, std::nullopt};
// Retention has no check of its own. It surfaces only through listener_startup, which fails while
// any blocking issue remains.
const GatewaySetupIssue retention{QStringLiteral("local.auto_delete.days.invalid"), GatewaySetupStep::localFiles,
                                  GatewaySetupIssueField::autoDeleteValue,
                                  QStringLiteral("Auto-delete in days must be a number between 1 and 3650."),
                                  GatewaySetupIssueSeverity::error, Fix::restoreRecommendedLocalDefaults};
const GatewaySetupIssue folderGone{QStringLiteral("local.folder.bookmark"), GatewaySetupStep::localFiles,
                                   GatewaySetupIssueField::destinationFolder,
                                   QStringLiteral("Could not create or validate a folder permission bookmark."),
                                   GatewaySetupIssueSeverity::error, Fix::useDefaultFolder};

// Finds a check by id. On a miss it records a non-fatal failure and returns a static default
// check, so the caller's reference stays valid and the test can go on.
const GatewaySetupPreflightCheck& check(const QList<GatewaySetupPreflightCheck>& checks, const char* id)
{
    for (const GatewaySetupPreflightCheck& found : checks) {
        if (found.id == QLatin1String(id))
            return found;
    }
    static const GatewaySetupPreflightCheck none;
    ADD_FAILURE() << "no check " << id;
    return none;
}

// Field order, as the cases below use it: parsed port, port check running, chosen folder (none
// means the default), start error, signed in. This is a setup with nothing wrong.
PreflightInputs ready()
{
    return {104, false, std::nullopt, std::nullopt, true};
}

} // namespace

TEST(GatewaySetupSummaryTest, AReadySetupPassesEveryCheckAndRaisesNoIssue)
{
    // Empty issue lists and ready inputs: the baseline that each case below changes in one place.
    const QList<GatewaySetupPreflightCheck> checks = preflightChecks({}, {}, ready());
    QStringList ids;
    for (const GatewaySetupPreflightCheck& each : checks) {
        ids << each.id;
        EXPECT_EQ(each.status, Status::passed) << each.id.toStdString();
        // A passed check points to no step and offers no fix.
        EXPECT_EQ(each.step, std::nullopt);
        EXPECT_EQ(each.fixAction, std::nullopt);
    }
    // The checks come in this fixed order, one per topic.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("ae_title"), QStringLiteral("port_available"), QStringLiteral("folder_bookmark"),
                                QStringLiteral("folder_writable"), QStringLiteral("listener_startup"),
                                QStringLiteral("account_status")}));
    EXPECT_EQ(check(checks, "port_available").detail, QStringLiteral("Port 104 is available."));
    EXPECT_EQ(check(checks, "folder_bookmark").detail, QStringLiteral("Using default incoming folder."));
    // Named as Linux names it: a folder's access, no bookmark.
    EXPECT_EQ(check(checks, "folder_bookmark").title, QStringLiteral("Folder Access"));
    // Searching for the word without its first letter catches both the capitalised and the
    // lower-case form.
    for (const GatewaySetupPreflightCheck& each : checks)
        EXPECT_FALSE((each.title + each.detail).contains(QStringLiteral("ookmark"))) << each.id.toStdString();
    EXPECT_EQ(check(checks, "folder_writable").detail, QStringLiteral("Default incoming folder will be used."));
    EXPECT_EQ(check(checks, "account_status").detail, QStringLiteral("Account is connected."));
    // Every check passed, so no summary issue is raised.
    EXPECT_TRUE(preflightResult(checks).issues.isEmpty());
}

TEST(GatewaySetupSummaryTest, ChecksThatNeedAttentionBecomeSummaryIssuesThatPointWhereTheyAreFixed)
{
    // Each case breaks one thing and names the check that should report it. It gives the status,
    // detail, step and fix that check should carry, and whether finishing is blocked. Examples: an
    // out-of-range retention fails listener_startup, pointing to the summary step with no fix. A
    // start error with nothing else wrong becomes listener_startup's detail word for word. Being
    // signed out is only a warning.
    const struct {
        const char* name;
        QList<GatewaySetupIssue> listener;
        QList<GatewaySetupIssue> localFiles;
        PreflightInputs inputs;
        const char* checkId;
        Status status;
        QString detail;
        std::optional<GatewaySetupStep> step;
        std::optional<Fix> fix;
        bool blocksFinishing;
    } cases[] = {
        {"AE title", {aeRequired}, {}, ready(), "ae_title", Status::failed, aeRequired.message, GatewaySetupStep::listener,
         Fix::openListenerStep, true},
        {"port that does not parse", {}, {}, {std::nullopt, false, std::nullopt, std::nullopt, true}, "port_available",
         Status::failed, QStringLiteral("Port format is invalid."), GatewaySetupStep::listener, Fix::openListenerStep, true},
        {"port being checked", {portChecking}, {}, {104, true, std::nullopt, std::nullopt, true}, "port_available",
         Status::checking, QStringLiteral("Checking whether port 104 is available..."), GatewaySetupStep::listener,
         std::nullopt, false},
        {"port never checked", {portPending}, {}, ready(), "port_available", Status::failed, portPending.message,
         GatewaySetupStep::listener, Fix::openListenerStep, true},
        {"port taken", {portTaken}, {}, ready(), "port_available", Status::failed, portTaken.message,
         GatewaySetupStep::listener, Fix::suggestAvailablePort, true},
        {"folder gone", {}, {folderGone}, {104, false, QStringLiteral("/gone"), std::nullopt, true}, "folder_bookmark",
         Status::failed, folderGone.message, GatewaySetupStep::localFiles, Fix::useDefaultFolder, true},
        {"retention out of range", {}, {retention}, ready(), "listener_startup", Status::failed,
         QStringLiteral("Resolve blocking listener or local file issues before finishing setup."),
         GatewaySetupStep::summary, std::nullopt, true},
        {"a start that failed, nothing else wrong", {}, {}, {104, false, std::nullopt, QStringLiteral("It broke."), true},
         "listener_startup", Status::failed, QStringLiteral("It broke."), GatewaySetupStep::listener,
         Fix::openListenerStep, true},
        {"signed out", {}, {}, {104, false, std::nullopt, std::nullopt, false}, "account_status", Status::warning,
         QStringLiteral("Not connected. You can finish setup and sign in later."), GatewaySetupStep::brivelAccount,
         Fix::openAccountStep, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<GatewaySetupPreflightCheck> checks = preflightChecks(c.listener, c.localFiles, c.inputs);
        // The case's expected values are checked against this one check by id; the other checks
        // are not inspected here.
        const GatewaySetupPreflightCheck& found = check(checks, c.checkId);
        EXPECT_EQ(found.status, c.status);
        EXPECT_EQ(found.detail, c.detail);
        EXPECT_EQ(found.step, c.step);
        EXPECT_EQ(found.fixAction, c.fix);
        const GatewaySetupPreflightResult result = preflightResult(checks);
        EXPECT_EQ(result.hasBlockingIssues(), c.blocksFinishing);
        // Summary issues reuse the check id behind a prefix; for example, port_available becomes
        // summary.port_available.
        const QString issueId = QStringLiteral("summary.") + QLatin1String(c.checkId);
        const auto issue = std::find_if(result.issues.begin(), result.issues.end(),
                                        [&issueId](const GatewaySetupIssue& each) { return each.id == issueId; });
        // A running check is not turned into an issue, which is why the port warning does not
        // block finishing.
        if (c.status == Status::checking) {
            EXPECT_EQ(issue, result.issues.end()) << "a running check raises nothing";
            continue;
        }
        ASSERT_NE(issue, result.issues.end());
        EXPECT_EQ(issue->field, GatewaySetupIssueField::summary);
        EXPECT_EQ(issue->message, c.detail);
        // A check without a step still yields an issue, which then points to the summary step.
        EXPECT_EQ(issue->step, found.step.value_or(GatewaySetupStep::summary));
        EXPECT_EQ(issue->fixAction, c.fix);
        // A warning check gives a warning issue and a failed check gives an error.
        EXPECT_EQ(issue->severity,
                  c.status == Status::warning ? GatewaySetupIssueSeverity::warning : GatewaySetupIssueSeverity::error);
    }
}

// A warning-severity listener issue on its own leaves listener_startup passed; only blocking
// issues hold up the start.
TEST(GatewaySetupSummaryTest, AWarningIssueDoesNotHoldUpTheListenerStart)
{
    const QList<GatewaySetupPreflightCheck> checks = preflightChecks({portChecking}, {}, {104, true, std::nullopt, std::nullopt, true});
    EXPECT_EQ(check(checks, "listener_startup").status, Status::passed);
}

TEST(GatewaySetupSummaryTest, RowsShowTheDraftAsTypedAndTheAccount)
{
    // Values chosen to show that rows keep the text as typed: the spaces around the title and the
    // leading zero in the count are neither trimmed nor parsed.
    GatewaySetupDraft draft;
    draft.aeTitle = QStringLiteral(" gateway ");
    draft.listenerAddress = QStringLiteral("10.0.0.5:104");
    draft.advertiseWithBonjour = false;
    draft.autoDeleteMode = GatewayAutoDeleteMode::days;
    draft.autoDeleteValueText = QStringLiteral("007");
    const QList<GatewaySetupSummaryRow> rows =
        summaryRows(draft, BrivelAuthViewModel::AuthState::signedInAs(QStringLiteral("Clinic")));
    // The draft's folder is left as constructed, and the folder row then shows the listener's
    // default storage path.
    EXPECT_EQ(rows, (QList<GatewaySetupSummaryRow>{
                        {QStringLiteral("ae_title"), QStringLiteral("AE Title"), QStringLiteral(" gateway ")},
                        {QStringLiteral("listener_address"), QStringLiteral("Listener Address"), QStringLiteral("10.0.0.5:104")},
                        {QStringLiteral("bonjour"), QStringLiteral("Bonjour"), QStringLiteral("Disabled")},
                        {QStringLiteral("incoming_folder"), QStringLiteral("Incoming Folder"),
                         DimseListenerViewModel::defaultStoragePath()},
                        {QStringLiteral("auto_delete"), QStringLiteral("Auto-delete"), QStringLiteral("007 day(s)")},
                        {QStringLiteral("brivel_account"), QStringLiteral("Brivel Account"), QStringLiteral("Clinic")},
                    }));

    // Never ignores the count text. A blank or all-space count shows the mode name with "value not
    // set" instead of a number.
    const struct {
        GatewayAutoDeleteMode mode;
        const char* text;
        const char* shown;
    } retention[] = {
        {GatewayAutoDeleteMode::never, "12", "Never"},
        {GatewayAutoDeleteMode::days, " ", "Days (value not set)"},
        {GatewayAutoDeleteMode::months, "3", "3 month(s)"},
        {GatewayAutoDeleteMode::months, "", "Months (value not set)"},
    };
    for (const auto& c : retention) {
        SCOPED_TRACE(c.shown);
        draft.autoDeleteMode = c.mode;
        draft.autoDeleteValueText = QString::fromLatin1(c.text);
        EXPECT_EQ(autoDeleteSummaryText(draft), QString::fromLatin1(c.shown));
    }
    // A signed-in state with no name or an empty name falls back to the plain "Signed in".
    EXPECT_EQ(accountSummaryText(BrivelAuthViewModel::AuthState::signedInAs(std::nullopt)), QStringLiteral("Signed in"));
    EXPECT_EQ(accountSummaryText(BrivelAuthViewModel::AuthState::signedInAs(QString())), QStringLiteral("Signed in"));
    EXPECT_EQ(accountSummaryText(BrivelAuthViewModel::AuthState::signedOut()), QStringLiteral("Not signed in"));

    // A failure reason for the network announcement; it is shown only while advertising is
    // switched on.
    const QString noBus = QStringLiteral("The local network announcement cannot reach the system bus: Daemon not running");
    EXPECT_EQ(bonjourSummaryText(true, std::nullopt), QStringLiteral("Enabled"));
    EXPECT_EQ(bonjourSummaryText(true, noBus), QStringLiteral("Failed: ") + noBus) << "never \"Enabled\" when it failed";
    EXPECT_EQ(bonjourSummaryText(false, noBus), QStringLiteral("Disabled"));
    draft.advertiseWithBonjour = true;
    // summaryRows takes the announcement failure as an optional third argument, and the row at
    // index 2 is the Bonjour row.
    EXPECT_EQ(summaryRows(draft, BrivelAuthViewModel::AuthState::signedOut(), noBus)[2].value, QStringLiteral("Failed: ") + noBus);
}

TEST(GatewaySetupSummaryTest, TheSummaryTextAndFileNameUseUtcWhateverTheZone)
{
    // 2 January 2026, 03:04:05 UTC, given in another zone.
    const QDateTime exportedAt = QDateTime(QDate(2026, 1, 2), QTime(4, 4, 5), QTimeZone(3600));
    // One row, and checks of all four statuses in an order not sorted by status. This shows the
    // text keeps the given order and writes each status in capitals inside brackets.
    const QList<GatewaySetupSummaryRow> rows{{QStringLiteral("ae_title"), QStringLiteral("AE Title"), QStringLiteral("GW")}};
    const QList<GatewaySetupPreflightCheck> checks{
        {QStringLiteral("a"), QStringLiteral("AE Title"), QStringLiteral("AE Title is valid."), Status::passed, {}, {}},
        {QStringLiteral("b"), QStringLiteral("Brivel Account"), QStringLiteral("Later."), Status::warning, {}, {}},
        {QStringLiteral("c"), QStringLiteral("Port"), QStringLiteral("Taken."), Status::failed, {}, {}},
        {QStringLiteral("d"), QStringLiteral("Port"), QStringLiteral("Looking."), Status::checking, {}, {}},
    };
    EXPECT_EQ(summaryText(rows, checks, exportedAt),
              QStringLiteral("Brivel Gateway Setup Summary\n"
                             "Exported At: 2026-01-02 03:04:05 UTC\n"
                             "\n"
                             "Settings:\n"
                             "- AE Title: GW\n"
                             "\n"
                             "Preflight Checks:\n"
                             "[PASSED] AE Title: AE Title is valid.\n"
                             "[WARNING] Brivel Account: Later.\n"
                             "[FAILED] Port: Taken.\n"
                             "[CHECKING] Port: Looking."));
    // With no rows and no checks, each section still keeps its heading and a "- None" line. That
    // gives eight lines: title, time, blank, Settings, None, blank, Preflight Checks, None. There
    // is no trailing newline.
    const QString empty = summaryText({}, {}, exportedAt);
    EXPECT_EQ(empty.split(QLatin1Char('\n')).size(), 8);
    EXPECT_EQ(empty.count(QStringLiteral("- None")), 2);
    EXPECT_FALSE(empty.endsWith(QLatin1Char('\n')));
    // The name uses the UTC time, not the given zone's, written as year, month and day, then hour,
    // minute and second.
    EXPECT_EQ(summaryPDFFileName(exportedAt), QStringLiteral("BrivelGateway-SetupSummary-20260102-030405.pdf"));
}
