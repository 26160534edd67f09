#pragma once

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/SetupWizard/GatewaySetupDraft.h"
#include "BrivelGateway/SetupWizard/GatewaySetupIssue.h"
#include "BrivelGateway/SetupWizard/GatewaySetupPreflightCheck.h"
#include "BrivelGateway/SetupWizard/GatewaySetupPreflightResult.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the summary step shows and exports: the preflight checks and the issues they raise, the rows
// of settings to be applied, the plain-text setup summary and its file name.
namespace GatewaySetupSummary {

inline const QString blockingIssuesDetail =
    QStringLiteral("Resolve blocking listener or local file issues before finishing setup.");
inline const QString accountNotConnectedDetail = QStringLiteral("Not connected. You can finish setup and sign in later.");
// The two folder checks while the chosen folder is being looked at.
inline const QString folderCheckingDetail = QStringLiteral("Checking the selected folder...");

// What the checks read beyond the listener and local-files issues.
struct PreflightInputs {
    std::optional<qint64> parsedPort;
    bool isCheckingPortAvailability = false;
    std::optional<QString> destinationFolder;
    std::optional<QString> listenerStartupFailureMessage;
    bool isSignedIn = false;
    bool isCheckingFolderAccess = false;
};

// The six checks, in order: AE title, port, folder permission, folder writability, listener
// start-up readiness, account.
QList<GatewaySetupPreflightCheck> preflightChecks(const QList<GatewaySetupIssue>& listenerIssues,
                                                  const QList<GatewaySetupIssue>& localFilesIssues,
                                                  const PreflightInputs& inputs);
// One issue ("summary." and the check's id) for every check that warns or failed.
GatewaySetupPreflightResult preflightResult(const QList<GatewaySetupPreflightCheck>& checks);

// The six rows: AE title, listener address, Bonjour, incoming folder, auto-delete, account. An
// announcement the running listener cannot make is reported in the Bonjour row with its reason.
QList<GatewaySetupSummaryRow> summaryRows(const GatewaySetupDraft& draft, const BrivelAuthViewModel::AuthState& account,
                                          const std::optional<QString>& announcementProblem = std::nullopt);
QString bonjourSummaryText(bool advertise, const std::optional<QString>& announcementProblem);
QString autoDeleteSummaryText(const GatewaySetupDraft& draft);
// Signed out with an e-mail or password typed on the account page that no sign-in used, it says so.
QString accountSummaryText(const BrivelAuthViewModel::AuthState& account, bool unusedCredentialsTyped = false);
inline const QString unusedCredentialsText =
    QStringLiteral("Not signed in (the email and password entered were not used; sign in on the Brivel Account step)");

// The summary as lines joined by line feeds, without one at the end.
QString summaryText(const QList<GatewaySetupSummaryRow>& rows, const QList<GatewaySetupPreflightCheck>& checks,
                    const QDateTime& exportedAt);
// "BrivelGateway-SetupSummary-yyyyMMdd-HHmmss.pdf", the time in UTC.
QString summaryPDFFileName(const QDateTime& date);

} // namespace GatewaySetupSummary
