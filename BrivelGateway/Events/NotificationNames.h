#pragma once

#include <QString>

// The application's notification names.
namespace NotificationNames {

inline const QString openDashboard = QStringLiteral("BrivelGateway.openDashboard");
inline const QString openSignIn = QStringLiteral("BrivelGateway.openSignIn");
inline const QString openPreferences = QStringLiteral("BrivelGateway.openPreferences");
inline const QString openBugReport = QStringLiteral("BrivelGateway.openBugReport");
inline const QString openSetupWizard = QStringLiteral("BrivelGateway.openSetupWizard");
inline const QString brivelCloudTermsRequired = QStringLiteral("BrivelGateway.brivelCloudTermsRequired");
// The cloud took the user's acceptance of its terms: uploads held back for them may go.
inline const QString brivelCloudTermsAccepted = QStringLiteral("BrivelGateway.brivelCloudTermsAccepted");
inline const QString checkForUpdatesRequested = QStringLiteral("BrivelGateway.checkForUpdatesRequested");
inline const QString authStateChanged = QStringLiteral("BrivelGateway.authStateChanged");
inline const QString storeListenerStateChanged = QStringLiteral("BrivelGateway.storeListenerStateChanged");
inline const QString storeListenerError = QStringLiteral("BrivelGateway.storeListenerError");
inline const QString localSyncStateChanged = QStringLiteral("BrivelGateway.localSyncStateChanged");
// The local database's check, run while the gateway starts, found it damaged; messageKey holds the error.
inline const QString localDatabaseDamaged = QStringLiteral("BrivelGateway.localDatabaseDamaged");

// The user-info key of storeListenerError and localDatabaseDamaged: the text to show.
inline const QString messageKey = QStringLiteral("message");

} // namespace NotificationNames
