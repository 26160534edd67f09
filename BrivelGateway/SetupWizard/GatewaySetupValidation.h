#pragma once

#include "BrivelGateway/Receive/ListenerPortRights.h"
#include "BrivelGateway/SetupWizard/GatewaySetupDraft.h"
#include "BrivelGateway/SetupWizard/GatewaySetupFolderProbe.h"
#include "BrivelGateway/SetupWizard/GatewaySetupIssue.h"

#include <QList>
#include <QString>

#include <optional>

// The rules that turn the setup draft into issues.
namespace GatewaySetupValidation {

inline const QString portPendingMessage = QStringLiteral("Port availability has not been verified yet.");
inline const QString autoDeleteDaysInvalidMessage =
    QStringLiteral("Auto-delete in days must be a number between 1 and 3650.");
inline const QString autoDeleteMonthsInvalidMessage =
    QStringLiteral("Auto-delete in months must be a number between 1 and 120.");

// "Checking whether port <port> is available..."
QString portCheckingMessage(qint64 port);
// Where the port check stands, as the port rule reads it.
struct PortCheckState {
    bool isChecking = false;
    std::optional<qint64> checkedPort;
    std::optional<bool> checkedPortAvailable;
    ListenerPortRights rights;
};

// At most one AE title issue, then at most one port issue.
QList<GatewaySetupIssue> listenerIssues(const GatewaySetupDraft& draft, const PortCheckState& port);
// The folder's issues from its check, then the retention issue.
QList<GatewaySetupIssue> localFilesIssues(const GatewaySetupDraft& draft,
                                          const GatewaySetupFolderProbe::FolderValidationResult& folder);

} // namespace GatewaySetupValidation
