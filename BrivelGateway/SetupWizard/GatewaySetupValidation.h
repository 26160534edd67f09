#pragma once

#include "BrivelGateway/Receive/ListenerPortRights.h"
#include "BrivelGateway/SetupWizard/GatewaySetupDraft.h"
#include "BrivelGateway/SetupWizard/GatewaySetupFolderProbe.h"
#include "BrivelGateway/SetupWizard/GatewaySetupIssue.h"

#include <QList>
#include <QString>

#include <optional>

// The rules that turn the setup draft into issues, and the parsing of its texts.
namespace GatewaySetupValidation {

inline const QString aeTitleRequiredMessage = QStringLiteral("AE Title is required.");
inline const QString aeTitleInvalidMessage = QStringLiteral("AE Title must include at least one letter or number.");
inline const QString portInvalidMessage = QStringLiteral("Port must be a number between 1 and 65535.");
inline const QString portPendingMessage = QStringLiteral("Port availability has not been verified yet.");
inline const QString autoDeleteDaysInvalidMessage =
    QStringLiteral("Auto-delete in days must be a number between 1 and 3650.");
inline const QString autoDeleteMonthsInvalidMessage =
    QStringLiteral("Auto-delete in months must be a number between 1 and 120.");
inline const QString formattedAsPrefix = QStringLiteral("Will be formatted as: ");

// "Checking whether port <port> is available..."
QString portCheckingMessage(qint64 port);
// "Port <port> is already in use by another process.", or, for a port this user may not open,
// why and what to do.
QString portUnavailableMessage(qint64 port, const ListenerPortRights& rights);

// The text trimmed of white space and line breaks, as a decimal integer with an optional sign;
// none for any other character (digits of other scripts included) and for a value beyond 64 bits.
std::optional<qint64> parseDecimalInteger(const QString& text);
// The parsed port when it lies in 1...65535.
std::optional<qint64> parsePort(const QString& portText);
// Only the numeric characters of the text (of any script; those that are not ASCII digits then fail
// to parse).
QString keepNumericCharacters(const QString& text);

// The AE title trimmed of white space and line breaks, and the listener's form of that.
QString trimmedAETitle(const QString& aeTitle);
QString formattedAETitle(const QString& aeTitle);
// What the listener page says under the AE title; none when the title is already in its final form.
std::optional<QString> aeTitleHint(const QString& aeTitle);
bool aeTitleHasError(const QString& aeTitle);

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
