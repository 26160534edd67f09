#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupDraft.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class Settings;
class Store;

// The wizard's last step, piece by piece: what must hold before the draft is saved, saving it, the
// listener restarted with it, and setup recorded as completed once the listener runs. The wizard's
// model runs them in that order, after it asked the folder once more.
namespace GatewaySetupApply {

inline const QString retentionMissingMessage = QStringLiteral("Enter a valid retention value before finishing setup.");
inline const QString folderPermissionsMessage =
    QStringLiteral("Could not save folder permissions. Choose a different folder.");
constexpr double listenerStartTimeoutSeconds = 2.0;
constexpr qint64 setupVersion = 1;

// Why the draft cannot be saved as it is (a port that is no port, a retention count missing), or none.
std::optional<QString> problemBeforeSaving(const GatewaySetupDraft& draft);

// Saves the draft's listener (switched on), folder and retention settings; the draft must have
// passed problemBeforeSaving.
void save(const GatewaySetupDraft& draft, Settings& settings);

// Stops the listener if it runs and starts it with the saved settings; the listener's message when
// it did not start (it is left stopped then), or none once it runs.
QCoro::Task<std::optional<QString>> restartListener(Store& store);

// Setup completed now, in this version of the setup.
void recordCompleted(Settings& settings);

} // namespace GatewaySetupApply
