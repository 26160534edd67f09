/*
 * Builds the data for the wizard's summary page: six preflight checks derived from the listener
 * and local-files issue lists plus extra inputs, the issues those checks raise, the rows of
 * settings shown, and a plain-text export with a timestamped file name. preflightChecks runs the
 * check helpers in a fixed order, preflightResult turns the warning and failed checks into summary
 * issues, and summaryText renders rows and checks line by line. Dates go through utcText, so
 * exported text and file names do not change with the user's time zone or locale.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupSummary.h"

#include "BrivelGateway/App/DimseListenerViewModel.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace {

using Status = GatewaySetupPreflightCheckStatus;
using Fix = GatewaySetupIssueFixAction;

// Returns the first issue with the id, or null when none has it. The pointer refers into the list
// and stays usable only while that list is unchanged.
const GatewaySetupIssue* findIssue(const QList<GatewaySetupIssue>& issues, const QString& id)
{
    const auto found = std::find_if(issues.begin(), issues.end(), [&id](const GatewaySetupIssue& issue) {
        return issue.id == id;
    });
    return found == issues.end() ? nullptr : &*found;
}

// True if any issue reports itself as blocking, and false for an empty list.
bool hasBlocking(const QList<GatewaySetupIssue>& issues)
{
    return std::any_of(issues.begin(), issues.end(), [](const GatewaySetupIssue& issue) { return issue.isBlocking(); });
}

// A passed check carries no step and no fix action, so there is nothing to open from it.
GatewaySetupPreflightCheck passed(const QString& id, const QString& title, const QString& detail)
{
    return {id, title, detail, Status::passed, std::nullopt, std::nullopt};
}

// Fails on the first blocking listener issue whose id starts with listener.ae and uses that
// issue's message as the detail. Matching issues that are not blocking leave the check passed.
GatewaySetupPreflightCheck aeTitleCheck(const QList<GatewaySetupIssue>& listener)
{
    const QString id = QStringLiteral("ae_title");
    const QString title = QStringLiteral("AE Title");
    for (const GatewaySetupIssue& issue : listener) {
        if (issue.id.startsWith(QLatin1String("listener.ae")) && issue.isBlocking())
            return {id, title, issue.message, Status::failed, GatewaySetupStep::listener, Fix::openListenerStep};
    }
    return passed(id, title, QStringLiteral("AE Title is valid."));
}

GatewaySetupPreflightCheck portCheck(const QList<GatewaySetupIssue>& listener,
                                     const GatewaySetupSummary::PreflightInputs& inputs)
{
    const QString id = QStringLiteral("port_available");
    const QString title = QStringLiteral("Port Availability");
    // All port failures point at the listener step and differ only in detail and fix.
    const auto failed = [&](const QString& detail, Fix fix) {
        return GatewaySetupPreflightCheck{id, title, detail, Status::failed, GatewaySetupStep::listener, fix};
    };
    // Order matters here: an unparsable port fails at once, so the checking state and the pending
    // and unavailable issues are never looked at for it.
    if (!inputs.parsedPort)
        return failed(QStringLiteral("Port format is invalid."), Fix::openListenerStep);
    const QString port = QString::number(*inputs.parsedPort);
    // While availability is being checked the status is checking with no fix, even if an
    // unavailable issue from before is still in the list.
    if (inputs.isCheckingPortAvailability)
        return {id, title, QStringLiteral("Checking whether port %1 is available...").arg(port), Status::checking,
                GatewaySetupStep::listener, std::nullopt};
    // A pending issue fails whatever its blocking flag. An unavailable issue fails only when
    // blocking, and then offers suggestAvailablePort instead of opening the step.
    if (const GatewaySetupIssue* pending = findIssue(listener, QStringLiteral("listener.port.pending")))
        return failed(pending->message, Fix::openListenerStep);
    if (const GatewaySetupIssue* taken = findIssue(listener, QStringLiteral("listener.port.unavailable"));
        taken && taken->isBlocking())
        return failed(taken->message, Fix::suggestAvailablePort);
    return passed(id, title, QStringLiteral("Port %1 is available.").arg(port));
}

// Shared by both folder checks, which differ only in ids and texts. With no folder chosen the
// check passes with defaultDetail and ignores issues. Otherwise the checking state wins, and any
// issue with issueId fails the check whether blocking or not, carrying that issue's own fix
// action.
GatewaySetupPreflightCheck folderCheck(const QList<GatewaySetupIssue>& localFiles,
                                       const GatewaySetupSummary::PreflightInputs& inputs, const QString& id,
                                       const QString& title, const QString& issueId, const QString& defaultDetail,
                                       const QString& passedDetail)
{
    if (!inputs.destinationFolder)
        return passed(id, title, defaultDetail);
    if (inputs.isCheckingFolderAccess)
        return {id, title, GatewaySetupSummary::folderCheckingDetail, Status::checking, GatewaySetupStep::localFiles,
                std::nullopt};
    if (const GatewaySetupIssue* issue = findIssue(localFiles, issueId))
        return {id, title, issue->message, Status::failed, GatewaySetupStep::localFiles, issue->fixAction};
    return passed(id, title, passedDetail);
}

// An explicit startup failure message wins and opens the listener step. Otherwise any blocking
// issue in either list fails this check, filed under the summary step with no fix of its own.
GatewaySetupPreflightCheck listenerStartupCheck(const QList<GatewaySetupIssue>& listener,
                                                const QList<GatewaySetupIssue>& localFiles,
                                                const GatewaySetupSummary::PreflightInputs& inputs)
{
    const QString id = QStringLiteral("listener_startup");
    const QString title = QStringLiteral("Listener Startup Readiness");
    if (inputs.listenerStartupFailureMessage)
        return {id, title, *inputs.listenerStartupFailureMessage, Status::failed, GatewaySetupStep::listener,
                Fix::openListenerStep};
    if (hasBlocking(listener) || hasBlocking(localFiles))
        return {id, title, GatewaySetupSummary::blockingIssuesDetail, Status::failed, GatewaySetupStep::summary,
                std::nullopt};
    return passed(id, title, QStringLiteral("Listener configuration is ready to start."));
}

// Not being signed in gives a warning rather than a failure, with a fix that opens the account
// step.
GatewaySetupPreflightCheck accountCheck(const GatewaySetupSummary::PreflightInputs& inputs)
{
    const QString id = QStringLiteral("account_status");
    const QString title = QStringLiteral("Brivel Account");
    if (inputs.isSignedIn)
        return passed(id, title, QStringLiteral("Account is connected."));
    return {id, title, GatewaySetupSummary::accountNotConnectedDetail, Status::warning, GatewaySetupStep::brivelAccount,
            Fix::openAccountStep};
}

// Upper-case tags for the exported text. A status outside the four named ones yields an empty
// string.
QString statusWord(Status status)
{
    switch (status) {
    case Status::passed:
        return QStringLiteral("PASSED");
    case Status::warning:
        return QStringLiteral("WARNING");
    case Status::failed:
        return QStringLiteral("FAILED");
    case Status::checking:
        return QStringLiteral("CHECKING");
    }
    return {};
}

// In UTC, with the digits of the POSIX locale whatever the user's is.
QString utcText(const QDateTime& date, const QString& pattern)
{
    return QLocale::c().toString(date.toUTC(), pattern);
}

} // namespace

namespace GatewaySetupSummary {

QList<GatewaySetupPreflightCheck> preflightChecks(const QList<GatewaySetupIssue>& listenerIssues,
                                                  const QList<GatewaySetupIssue>& localFilesIssues,
                                                  const PreflightInputs& inputs)
{
    // The folder text only feeds the folder-access passed detail. With no folder set, that check
    // returns its default detail instead, so the empty fallback never shows.
    const QString folder = inputs.destinationFolder.value_or(QString());
    // The export lists the checks in this order.
    return {
        aeTitleCheck(listenerIssues),
        portCheck(listenerIssues, inputs),
        folderCheck(localFilesIssues, inputs, QStringLiteral("folder_bookmark"), QStringLiteral("Folder Access"),
                    QStringLiteral("local.folder.bookmark"), QStringLiteral("Using default incoming folder."),
                    QStringLiteral("%1 can be opened.").arg(folder)),
        folderCheck(localFilesIssues, inputs, QStringLiteral("folder_writable"), QStringLiteral("Folder Writability"),
                    QStringLiteral("local.folder.writable"), QStringLiteral("Default incoming folder will be used."),
                    QStringLiteral("Selected folder is writable.")),
        listenerStartupCheck(listenerIssues, localFilesIssues, inputs),
        accountCheck(inputs),
    };
}

// Only warning and failed checks become issues; passed and checking ones add nothing. The id is
// the check id behind summary., e.g. port_available becomes summary.port_available. A check with
// no step is filed under summary, and warning maps to warning severity while failed maps to error.
GatewaySetupPreflightResult preflightResult(const QList<GatewaySetupPreflightCheck>& checks)
{
    GatewaySetupPreflightResult result;
    for (const GatewaySetupPreflightCheck& check : checks) {
        if (check.status != Status::warning && check.status != Status::failed)
            continue;
        result.issues << GatewaySetupIssue{QStringLiteral("summary.") + check.id,
                                           check.step.value_or(GatewaySetupStep::summary),
                                           GatewaySetupIssueField::summary,
                                           check.detail,
                                           check.status == Status::warning ? GatewaySetupIssueSeverity::warning
                                                                           : GatewaySetupIssueSeverity::error,
                                           check.fixAction};
    }
    return result;
}

// The incoming folder row falls back to the default storage path when none was chosen. The account
// row is told whether credentials were typed: an email with any non-space character, or any
// password at all.
QList<GatewaySetupSummaryRow> summaryRows(const GatewaySetupDraft& draft, const BrivelAuthViewModel::AuthState& account,
                                          const std::optional<QString>& announcementProblem)
{
    return {
        {QStringLiteral("ae_title"), QStringLiteral("AE Title"), draft.aeTitle},
        {QStringLiteral("listener_address"), QStringLiteral("Listener Address"), draft.listenerAddress},
        {QStringLiteral("bonjour"), QStringLiteral("Bonjour"),
         bonjourSummaryText(draft.advertiseWithBonjour, announcementProblem)},
        {QStringLiteral("incoming_folder"), QStringLiteral("Incoming Folder"),
         draft.destinationFolder.value_or(DimseListenerViewModel::defaultStoragePath())},
        {QStringLiteral("auto_delete"), QStringLiteral("Auto-delete"), autoDeleteSummaryText(draft)},
        {QStringLiteral("brivel_account"), QStringLiteral("Brivel Account"),
         accountSummaryText(account, !draft.accountEmail.trimmed().isEmpty() || !draft.accountPassword.isEmpty())},
    };
}

// Disabled wins over an announcement problem. A problem shows only while advertising is on, as
// Failed: followed by its text.
QString bonjourSummaryText(bool advertise, const std::optional<QString>& announcementProblem)
{
    if (!advertise)
        return QStringLiteral("Disabled");
    if (announcementProblem)
        return QStringLiteral("Failed: ") + *announcementProblem;
    return QStringLiteral("Enabled");
}

QString autoDeleteSummaryText(const GatewaySetupDraft& draft)
{
    // The count is shown trimmed, exactly as typed, without being checked as a number. For
    // example, 30 under days gives 30 day(s), and a blank value gives Days (value not set).
    const QString count = draft.autoDeleteValueText.trimmed();
    switch (draft.autoDeleteMode.value()) {
    case GatewayAutoDeleteMode::never:
        // Leaves the switch for the shared Never text, the same text a value outside the named
        // modes gets.
        break;
    case GatewayAutoDeleteMode::days:
        return count.isEmpty() ? QStringLiteral("Days (value not set)") : count + QStringLiteral(" day(s)");
    case GatewayAutoDeleteMode::months:
        return count.isEmpty() ? QStringLiteral("Months (value not set)") : count + QStringLiteral(" month(s)");
    }
    return QStringLiteral("Never");
}

// When not signed in, typed credentials switch the text to unusedCredentialsText. When signed in,
// a display name that is present but empty falls back to Signed in.
QString accountSummaryText(const BrivelAuthViewModel::AuthState& account, bool unusedCredentialsTyped)
{
    if (!account.signedIn)
        return unusedCredentialsTyped ? unusedCredentialsText : QStringLiteral("Not signed in");
    if (account.displayName && !account.displayName->isEmpty())
        return *account.displayName;
    return QStringLiteral("Signed in");
}

// Writes a header, the export time in UTC, a blank line, settings as dash lines, then checks as
// bracketed lines such as [PASSED] AE Title: AE Title is valid. An empty list prints - None. Lines
// are joined by newlines with none at the end.
QString summaryText(const QList<GatewaySetupSummaryRow>& rows, const QList<GatewaySetupPreflightCheck>& checks,
                    const QDateTime& exportedAt)
{
    QStringList lines{QStringLiteral("Brivel Gateway Setup Summary"),
                      QStringLiteral("Exported At: ") + utcText(exportedAt, QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                          QStringLiteral(" UTC"),
                      QString(), QStringLiteral("Settings:")};
    for (const GatewaySetupSummaryRow& row : rows)
        lines << QStringLiteral("- ") + row.title + QStringLiteral(": ") + row.value;
    if (rows.isEmpty())
        lines << QStringLiteral("- None");
    lines << QString() << QStringLiteral("Preflight Checks:");
    for (const GatewaySetupPreflightCheck& check : checks)
        lines << QLatin1Char('[') + statusWord(check.status) + QStringLiteral("] ") + check.title + QStringLiteral(": ") +
                check.detail;
    if (checks.isEmpty())
        lines << QStringLiteral("- None");
    return lines.join(QLatin1Char('\n'));
}

// Uses the same UTC conversion as the export text, with a pattern that has no colons or spaces.
QString summaryPDFFileName(const QDateTime& date)
{
    return QStringLiteral("BrivelGateway-SetupSummary-") + utcText(date, QStringLiteral("yyyyMMdd-HHmmss")) +
        QStringLiteral(".pdf");
}

} // namespace GatewaySetupSummary
