#pragma once

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupService.h"
#include "BrivelGateway/App/Store.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QString>

#include <optional>

class GatewayLogging;

// The gateway as the application assembles it, kept in one folder: its settings file, database and
// storage folder. The listener, the import, the upload engine (STOW through the cloud client, the
// token from the keyring, the mode from the settings) and the retention clean-up are the product's
// own; only the transfer log goes where the caller says. Several processes may open the same folder
// one after another, as the application does across restarts. Lives on the GUI thread.
class EndToEndGateway {
public:
    static inline const QString aeTitle = QStringLiteral("GATEWAY");

    // How the settings choose the upload engine's way of working.
    struct UploadSettings {
        bool parallel = false;   // "BrivelRetrieveMode"
        bool batchEnabled = false;
        qint64 maxConcurrent = 1;   // "wadoLimit"
        qint64 batchSize = 1;
        bool compressToLS = false;
    };

    EndToEndGateway(const QString& folderPath, GatewayLogging& logger);
    ~EndToEndGateway();
    EndToEndGateway(const EndToEndGateway&) = delete;
    EndToEndGateway& operator=(const EndToEndGateway&) = delete;

    // Writes what a finished first-time setup, a listener on port and the upload settings leave
    // in the settings file.
    void configure(quint16 port, const UploadSettings& uploads);

    // Images by state, all studies or one.
    qint64 images(std::optional<SyncState> state = std::nullopt, const QString& studyInstanceUid = QString());

    const QString folder;
    UserDefaults defaults;
    NotificationCenter notifications;
    LocalStorageArea storage;
    DicomDB database;
    Settings settings{defaults};
    DBService dbService{database};
    GatewayAppState appState{database, notifications};
    GatewayAutoDeleteCleanupService cleanup;
    Store store;

private:
    StoreUploadCoordinator::Collaborators uploadCollaborators();
};
