#include "BrivelGateway/Shell/GatewayApplication.h"

#include "BrivelGateway/LocalStore/StartupCleanup.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Log/GatewayLogFileSink.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "KorDCMNetwork/DCMNetServiceDelegate.h"
#include "KorDCMNetwork/DCMTKStoreSCP.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QDateTime>

namespace {

std::unique_ptr<UserDefaults> defaultsAt(const std::optional<QString>& path)
{
    return path ? std::make_unique<UserDefaults>(*path) : nullptr;
}

std::unique_ptr<GatewayLogger> loggerUnless(GatewayLogging* given)
{
    return given ? nullptr
                 : std::make_unique<GatewayLogger>(
                       std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes));
}

StoreUploadCoordinator::Collaborators ownedBy(StoreUploadCoordinator::Collaborators uploads, DicomDB& database,
                                              NotificationCenter& notifications)
{
    uploads.database = &database;
    uploads.notifications = &notifications;
    return uploads;
}

} // namespace

GatewayApplication::GatewayApplication() : GatewayApplication(Options()) {}

GatewayApplication::GatewayApplication(Options options)
    : m_ownDefaults(defaultsAt(options.defaultsPath)),
      m_defaults(m_ownDefaults ? *m_ownDefaults : UserDefaults::standard()),
      m_settings(m_defaults),
      m_ownLogger(loggerUnless(options.logger)),
      m_logger(m_ownLogger ? *m_ownLogger : *options.logger),
      m_storageArea(options.storageRoot, m_defaults),
      m_database(options.databasePath, m_storageArea, m_notifications),
      m_dbService(m_database),
      m_appState(m_database, m_notifications, {}, options.uploadSpeedResetInterval),
      m_cleanupService(
          m_logger,
          [this](const QDateTime& now) { return GatewayAutoDeleteCleanupService::retentionCutoff(m_settings, now); },
          [this](const QDateTime& cutoff) { return m_database.pruneSyncedImages(cutoff); },
          [] { return QDateTime::currentDateTime(); }),
      m_store({.logger = m_logger,
               .dbService = m_dbService,
               .cleanupService = m_cleanupService,
               .appState = &m_appState,
               .notifications = m_notifications,
               .settings = m_settings,
               .announcer = options.announceOnNetwork ? DCMNetServiceDelegate::sharedNetServiceDelegate() : nullptr,
               .uploads = ownedBy(std::move(options.uploads), m_database, m_notifications)})
{
    // Nothing receives, imports or uploads yet (each starts only when asked): what an earlier run
    // that was ended midway left behind is listed before anything can add to it, and removed in the
    // background, so the listener's start does not wait for the database to be read.
    auto leftBehind = std::make_shared<StartupCleanup::Snapshot>(
        StartupCleanup::snapshot(m_database, DCMTKStoreSCP::partialFiles(m_store.listenerService().incomingFolder())));
    auto cleanup = std::make_shared<std::packaged_task<StartupCleanup::Result()>>(
        [this, leftBehind] { return StartupCleanup::run(m_database, *leftBehind); });
    m_startupCleanupDone = cleanup->get_future().share();
    m_startupCleanup.post([cleanup] { (*cleanup)(); });
    if (m_ownLogger)
        m_loggerBinding.emplace(*m_ownLogger, "GatewayLogger");
    // Emitted on the clean-up's queue: delivered on the state's thread.
    QObject::connect(&m_cleanupService, &GatewayAutoDeleteCleanupService::recordsChanged, &m_appState,
                     [this] { m_appState.refreshRecords(); });
    // The cloud refused the stored token: the sign-in state is checked at once, not at the next poll.
    QObject::connect(&m_store.uploadCoordinator(), &StoreUploadCoordinator::authenticationRefused, &m_authViewModel,
                     &BrivelAuthViewModel::refreshNow);
}

GatewayApplication::~GatewayApplication()
{
    // Nothing new arrives while the members go; each drains its own queue or pool as it goes.
    m_store.listenerService().stopListening();
    m_store.listenerService().waitForImports();
}
