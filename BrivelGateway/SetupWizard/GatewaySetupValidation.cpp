/*
 * Turns the setup draft into issues for the listener and local files steps. Listener issues come
 * from the AE title rules and from the port. The parsed port is compared with the last
 * availability check, and only a finished check of that very port yields either no port issue or
 * an unavailable one. Every other state yields exactly one port issue. Local files issues copy the
 * folder probe's findings and then test the auto-delete count against the selected mode's range.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupValidation.h"

#include "BrivelGateway/Settings/ListenerSettingsRules.h"

namespace {

// Every listener issue belongs to the listener step; only the severity and the optional fix vary.
GatewaySetupIssue listenerIssue(const QString& id, GatewaySetupIssueField field, const QString& message,
                                GatewaySetupIssueSeverity severity, std::optional<GatewaySetupIssueFixAction> fix)
{
    return {id, GatewaySetupStep::listener, field, message, severity, fix};
}

GatewaySetupIssue localFilesIssue(const QString& id, GatewaySetupIssueField field, const QString& message,
                                  GatewaySetupIssueFixAction fix)
{
    // Local files issues are always errors and always carry a fix action.
    return {id, GatewaySetupStep::localFiles, field, message, GatewaySetupIssueSeverity::error, fix};
}

std::optional<GatewaySetupIssue> aeTitleIssue(const QString& aeTitle)
{
    using namespace ListenerSettingsRules;
    const auto issue = [](const char* id, const QString& message) {
        return listenerIssue(QString::fromLatin1(id), GatewaySetupIssueField::aeTitle, message,
                             GatewaySetupIssueSeverity::error, GatewaySetupIssueFixAction::restoreRecommendedAETitle);
    };
    // The blank test comes first, so a title of only spaces reports "required" instead of reaching
    // the "invalid" test.
    if (trimmedAETitle(aeTitle).isEmpty())
        return issue("listener.ae.required", aeTitleRequiredMessage);
    if (formattedAETitle(aeTitle).isEmpty())
        return issue("listener.ae.invalid", aeTitleInvalidMessage);
    return std::nullopt;
}

// Reached only when no finished check covers the parsed port. No number gives an invalid error
// with a fix. A running check gives a warning that names the port. Anything else means the check
// is still pending, and that blocks as an error.
GatewaySetupIssue portIssue(const std::optional<qint64>& port, const GatewaySetupValidation::PortCheckState& check)
{
    using namespace GatewaySetupValidation;
    const GatewaySetupIssueField field = GatewaySetupIssueField::port;
    if (!port)
        return listenerIssue(QStringLiteral("listener.port.invalid"), field, ListenerSettingsRules::portInvalidMessage,
                             GatewaySetupIssueSeverity::error, GatewaySetupIssueFixAction::restoreRecommendedPort);
    if (check.isChecking)
        return listenerIssue(QStringLiteral("listener.port.checking"), field, portCheckingMessage(*port),
                             GatewaySetupIssueSeverity::warning, std::nullopt);
    return listenerIssue(QStringLiteral("listener.port.pending"), field, portPendingMessage,
                         GatewaySetupIssueSeverity::error, std::nullopt);
}

} // namespace

namespace GatewaySetupValidation {

QString portCheckingMessage(qint64 port)
{
    return QStringLiteral("Checking whether port %1 is available...").arg(port);
}

QList<GatewaySetupIssue> listenerIssues(const GatewaySetupDraft& draft, const PortCheckState& check)
{
    QList<GatewaySetupIssue> issues;
    if (std::optional<GatewaySetupIssue> aeTitle = aeTitleIssue(draft.aeTitle))
        issues << *aeTitle;
    const std::optional<qint64> port = ListenerSettingsRules::parsePort(draft.portText);
    // A check result counts only when no check is running and it was made for the port now typed.
    // For example, a checkedPort of 104 with the text "11112" falls through to the pending error.
    if (port && !check.isChecking && check.checkedPort == port && check.checkedPortAvailable) {
        // When the port is available, no port issue is added, so the list holds at most the AE
        // title issue.
        if (!*check.checkedPortAvailable)
            issues << listenerIssue(QStringLiteral("listener.port.unavailable"), GatewaySetupIssueField::port,
                                    check.rights.unavailableMessage(*port), GatewaySetupIssueSeverity::error,
                                    GatewaySetupIssueFixAction::suggestAvailablePort);
        return issues;
    }
    issues << portIssue(port, check);
    return issues;
}

QList<GatewaySetupIssue> localFilesIssues(const GatewaySetupDraft& draft,
                                          const GatewaySetupFolderProbe::FolderValidationResult& folder)
{
    QList<GatewaySetupIssue> issues;
    const GatewaySetupIssueField folderField = GatewaySetupIssueField::destinationFolder;
    // Both folder issues can appear together, with the bookmark issue first.
    if (folder.bookmarkIssue)
        issues << localFilesIssue(QStringLiteral("local.folder.bookmark"), folderField, *folder.bookmarkIssue,
                                  GatewaySetupIssueFixAction::useDefaultFolder);
    if (folder.writeIssue)
        issues << localFilesIssue(QStringLiteral("local.folder.writable"), folderField, *folder.writeIssue,
                                  GatewaySetupIssueFixAction::rerunFolderProbe);

    // count is empty when the text is not a decimal integer, and outside treats that like a number
    // out of range. In days mode, "abc" and "0" both raise the days issue, 3650 passes and 3651
    // fails.
    const std::optional<qint64> count = ListenerSettingsRules::parseDecimalInteger(draft.autoDeleteValueText);
    const auto outside = [&count](qint64 highest) { return !count || *count < 1 || *count > highest; };
    const GatewaySetupIssueFixAction restore = GatewaySetupIssueFixAction::restoreRecommendedLocalDefaults;
    switch (draft.autoDeleteMode.value()) {
    // In never mode the count text is not checked at all.
    case GatewayAutoDeleteMode::never:
        break;
    case GatewayAutoDeleteMode::days:
        if (outside(3650))
            issues << localFilesIssue(QStringLiteral("local.auto_delete.days.invalid"),
                                      GatewaySetupIssueField::autoDeleteValue, autoDeleteDaysInvalidMessage, restore);
        break;
    case GatewayAutoDeleteMode::months:
        if (outside(120))
            issues << localFilesIssue(QStringLiteral("local.auto_delete.months.invalid"),
                                      GatewaySetupIssueField::autoDeleteValue, autoDeleteMonthsInvalidMessage, restore);
        break;
    }
    return issues;
}

} // namespace GatewaySetupValidation
