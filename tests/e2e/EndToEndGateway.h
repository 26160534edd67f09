#pragma once

#include "BrivelGateway/Shell/GatewayApplication.h"
#include "BrivelGateway/LocalStore/SyncState.h"

#include <QString>

#include <optional>

class GatewayLogging;

// The gateway's application object, kept in one folder: its settings file, database and storage
// folder. The listener, the import, the upload engine (STOW through the cloud client, the token from
// the keyring, the mode from the settings) and the retention clean-up are the product's own; only
// the transfer log goes where the caller says, and nothing is announced on the network. Several
// processes may open the same folder one after another, as the application does across restarts;
// within a process one at a time, like the application object. Lives on the GUI thread.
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

    // resumeDelays: the upload engine's waits before it resumes by itself after an outage.
    EndToEndGateway(const QString& folderPath, GatewayLogging& logger,
                    const StoreUploadResumeSchedule::Delays& resumeDelays = {});
    EndToEndGateway(const EndToEndGateway&) = delete;
    EndToEndGateway& operator=(const EndToEndGateway&) = delete;

    // Writes what a finished first-time setup, a listener on port and the upload settings leave
    // in the settings file; without upload settings, those of a new gateway stay.
    void configure(quint16 port, const std::optional<UploadSettings>& uploads);
    // The upload engine's settings as its next run reads them, as one line for a benchmark's output.
    QString uploadSettingsText();
    // What a finished first-time setup and an enabled listener on port, under aeTitle and not
    // announced, leave in the settings.
    static void writeCompletedSetup(Settings& settings, quint16 port);

    // Images by state, all studies or one.
    qint64 images(std::optional<SyncState> state = std::nullopt, const QString& studyInstanceUid = QString());

    const QString folder;
    GatewayApplication application;
    Store& store;
};
