/*
 * Assembles the gateway's application object with its settings, database and storage under one
 * folder, and gives tests three things: setting up its settings file, reading the upload settings
 * back, and counting stored images. The constructor builds the application from the options
 * inFolder returns. configure writes the completed setup through writeCompletedSetup, then the
 * optional upload settings. uploadSettingsText reads them back through the upload engine's own
 * ExecutionConfig. images counts rows through the application's database connection.
 */
#include "tests/e2e/EndToEndGateway.h"

#include "BrivelGateway/Settings/DCMListenerSettings.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QDateTime>
#include <QDir>

#include <SQLiteCpp/Statement.h>

namespace {

GatewayApplication::Options inFolder(const QString& folder, GatewayLogging& logger,
                                     const StoreUploadResumeSchedule::Delays& resumeDelays)
{
    const QDir root(folder);
    GatewayApplication::Options options;
    options.defaultsPath = root.filePath(QStringLiteral("defaults.json"));
    options.databasePath = root.filePath(QStringLiteral("data/BrivelGateway.sqlite"));
    options.storageRoot = root.filePath(QStringLiteral("Documents/Orlun Data"));
    options.logger = &logger;
    options.announceOnNetwork = false;
    options.uploads.resumeDelays = resumeDelays;
    return options;
}

} // namespace

// folder is declared before application, so inFolder sees it already initialised; store binds to
// the application built just before it.
EndToEndGateway::EndToEndGateway(const QString& folderPath, GatewayLogging& logger,
                                 const StoreUploadResumeSchedule::Delays& resumeDelays)
    : folder(folderPath), application(inFolder(folder, logger, resumeDelays)), store(application.store())
{
}

void EndToEndGateway::configure(quint16 port, const std::optional<UploadSettings>& wanted)
{
    Settings& settings = application.settings();
    UserDefaults& defaults = application.defaults();
    writeCompletedSetup(settings, port);
    settings.listenerDestinationFolder = QDir(folder).filePath(QStringLiteral("Import"));
    // Without upload settings, only the setup, listener and import folder are written.
    if (!wanted)
        return;
    const UploadSettings& uploads = *wanted;
    // The mode goes straight into the defaults under its key, 1 for parallel and 0 otherwise; a
    // failed write stops the process.
    if (!defaults.set(Settings::retrieveModeKey, qint64(uploads.parallel ? 1 : 0)))
        qFatal("EndToEndGateway: cannot write the settings");
    settings.brivelCloudBatchEnabled = uploads.batchEnabled;
    settings.wadoLimit = uploads.maxConcurrent;
    settings.brivelCloudBatchUploadCount = uploads.batchSize;
    settings.brivelCloudCompressToLS = uploads.compressToLS;
}

QString EndToEndGateway::uploadSettingsText()
{
    const StoreUpload::ExecutionConfig config =
        StoreUpload::ExecutionConfig::current(application.settings(), application.defaults());
    QStringList settings;
    const QMap<QString, QString> details = config.logDetails();
    // QMap iterates in key order, so the text is sorted by key, for example "a=1, b=2".
    for (auto setting = details.begin(); setting != details.end(); ++setting)
        settings << setting.key() + QLatin1Char('=') + setting.value();
    return settings.join(QStringLiteral(", "));
}

void EndToEndGateway::writeCompletedSetup(Settings& settings, quint16 port)
{
    settings.gatewaySetupCompleted = true;
    settings.gatewaySetupVersion = 1;
    DCMListenerSettings listener = DCMListenerSettings::defaults();
    listener.aeTitle = aeTitle;
    listener.port = port;
    listener.isEnabled = true;
    listener.advertiseWithBonjour = false;
    Settings::saveListenerSettings(listener, settings.defaults());
}

qint64 EndToEndGateway::images(std::optional<SyncState> state, const QString& studyInstanceUid)
{
    // An empty UID (?1 = '') matches every study, and a state of -1 matches every state. An image
    // whose syncState is NULL counts as state 0.
    return application.database().perform([&](SQLite::Database& connection) {
        SQLite::Statement query(connection, R"sql(
            SELECT count(*) FROM DicomImage i JOIN Series s ON s.pk = i.series JOIN Study t ON t.pk = s.study
            WHERE (?1 = '' OR t.studyInstanceUID = ?1) AND (?2 < 0 OR coalesce(i.syncState, 0) = ?2))sql");
        query.bind(1, studyInstanceUid.toStdString());
        query.bind(2, state ? static_cast<int>(*state) : -1);
        query.executeStep();
        return static_cast<qint64>(query.getColumn(0).getInt64());
    });
}
