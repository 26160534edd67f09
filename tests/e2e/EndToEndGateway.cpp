#include "tests/e2e/EndToEndGateway.h"

#include "BrivelGateway/Settings/DCMListenerSettings.h"
#include "BrivelGateway/Receive/StoreListenerService.h"

#include <QDateTime>
#include <QDir>

#include <SQLiteCpp/Statement.h>

EndToEndGateway::EndToEndGateway(const QString& folderPath, GatewayLogging& logger)
    : folder(folderPath),
      defaults(QDir(folder).filePath(QStringLiteral("defaults.json"))),
      database(QDir(folder).filePath(QStringLiteral("data/BrivelGateway.sqlite")),
               QDir(folder).filePath(QStringLiteral("Documents/Orlun Data")), defaults, notifications),
      cleanup(
          logger, [this](const QDateTime& now) { return GatewayAutoDeleteCleanupService::retentionCutoff(settings, now); },
          [this](const QDateTime& cutoff) { return database.pruneSyncedImages(cutoff); },
          [this] {
              appState.refreshCounts();
              appState.rebuildTransferSeries();
          },
          [] { return QDateTime::currentDateTime(); }),
      store({.logger = logger,
             .dbService = dbService,
             .cleanupService = cleanup,
             .appState = &appState,
             .notifications = notifications,
             .settings = settings,
             .announcer = nullptr,
             .uploads = uploadCollaborators()})
{
}

StoreUploadCoordinator::Collaborators EndToEndGateway::uploadCollaborators()
{
    StoreUploadCoordinator::Collaborators made;
    made.database = &database;
    made.notifications = &notifications;
    made.executionConfig = [this] { return StoreUpload::ExecutionConfig::current(settings, defaults); };
    made.deviceId = [this] { return settings.deviceId(); };
    return made;   // the rest are the application's own
}

EndToEndGateway::~EndToEndGateway()
{
    store.listenerService().stopListening();
}

void EndToEndGateway::configure(quint16 port, const UploadSettings& uploads)
{
    settings.gatewaySetupCompleted = true;
    settings.gatewaySetupVersion = 1;
    settings.listenerDestinationFolder = QDir(folder).filePath(QStringLiteral("Import"));
    DCMListenerSettings listener = DCMListenerSettings::defaults();
    listener.aeTitle = aeTitle;
    listener.port = port;
    listener.isEnabled = true;
    listener.advertiseWithBonjour = false;
    Settings::saveListenerSettings(listener, defaults);

    if (!defaults.set(Settings::retrieveModeKey, qint64(uploads.parallel ? 1 : 0)))
        qFatal("EndToEndGateway: cannot write the settings");
    settings.brivelCloudBatchEnabled = uploads.batchEnabled;
    settings.wadoLimit = uploads.maxConcurrent;
    settings.brivelCloudBatchUploadCount = uploads.batchSize;
    settings.brivelCloudCompressToLS = uploads.compressToLS;
}

qint64 EndToEndGateway::images(std::optional<SyncState> state, const QString& studyInstanceUid)
{
    return database.perform([&](SQLite::Database& connection) {
        SQLite::Statement query(connection, R"sql(
            SELECT count(*) FROM DicomImage i JOIN Series s ON s.pk = i.series JOIN Study t ON t.pk = s.study
            WHERE (?1 = '' OR t.studyInstanceUID = ?1) AND (?2 < 0 OR coalesce(i.syncState, 0) = ?2))sql");
        query.bind(1, studyInstanceUid.toStdString());
        query.bind(2, state ? static_cast<int>(*state) : -1);
        query.executeStep();
        return static_cast<qint64>(query.getColumn(0).getInt64());
    });
}
