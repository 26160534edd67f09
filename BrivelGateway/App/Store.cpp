#include "BrivelGateway/App/Store.h"

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Retention/GatewayAutoDeleteCleanupService.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Import/StoreManualImportService.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "KorDCMNetwork/DCMNetServiceDelegate.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

const QString genericStartFailure = QStringLiteral("Failed to start DIMSE listener.");

} // namespace

Store::Store(Parts parts, QObject* parent)
    : QObject(parent),
      m_notifications(parts.notifications),
      m_settings(parts.settings),
      m_logEmitter(std::make_unique<StoreLogEmitter>(parts.logger)),
      m_uploadCoordinator(std::make_unique<StoreUploadCoordinator>(*m_logEmitter, parts.cleanupService, parts.uploads))
{
    QPointer<StoreUploadCoordinator> coordinator(m_uploadCoordinator.get());
    // Received and imported files ask for an upload directly, before any setup gate.
    const auto requestUpload = [coordinator](const QString& reason) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [coordinator, reason] {
                if (coordinator)
                    coordinator->requestUpload(reason);
            },
            Qt::QueuedConnection);
    };
    QPointer<GatewayAppState> appState(parts.appState);
    m_listenerService = std::make_unique<StoreListenerService>(parts.dbService, *m_logEmitter, requestUpload,
                                                               m_notifications, m_settings, parts.announcer);
    m_manualImportService = std::make_unique<StoreManualImportService>(parts.dbService, *m_logEmitter, requestUpload, [appState] {
        if (!appState)
            return;
        appState->refreshCounts();
        appState->rebuildTransferSeries();
    });
    if (parts.appState) {
        QPointer<StoreListenerService> listener(m_listenerService.get());
        parts.appState->setListenerStateProvider([listener] { return listener && listener->isListening(); });
    }
    QPointer<Store> self(this);
    m_authObserver = m_notifications.addObserver(NotificationNames::authStateChanged, this, [self](const QVariantMap&) {
        if (self)
            self->triggerUpload(QStringLiteral("auth_state_changed"));
    });
}

Store::~Store()
{
    m_notifications.removeObserver(m_authObserver);
}

Store& Store::shared()
{
    static Store* store = [] {
        static DBService dbService(DicomDB::shared());
        return new Store({GatewayLogger::shared(), dbService, GatewayAutoDeleteCleanupService::shared(),
                          &GatewayAppState::shared(), NotificationCenter::shared(), Settings::shared(),
                          DCMNetServiceDelegate::sharedNetServiceDelegate()});
    }();   // lives until exit
    return *store;
}

void Store::triggerUpload(const QString& reason)
{
    if (!m_settings.gatewaySetupCompleted.value() || m_settings.gatewaySetupVersion.value() < 1)
        return;
    m_uploadCoordinator->requestUpload(reason);
}

QCoro::Task<> Store::startListenerAndWait(double timeoutSeconds)
{
    // The listener opens its port on this thread: a failed start has posted its error by the time
    // startListening() returns.
    std::optional<QString> failure;
    const int observer = m_notifications.addObserver(NotificationNames::storeListenerError, this, [&failure](const QVariantMap& info) {
        const QVariant message = info.value(NotificationNames::messageKey);
        failure = message.typeId() == QMetaType::QString ? message.toString() : genericStartFailure;
    });
    m_listenerService->startListening();
    m_notifications.removeObserver(observer);
    if (failure)
        throw StoreStartupError(*failure);
    if (!m_listenerService->isListening())
        throw StoreStartupError(QStringLiteral("DIMSE listener did not start within %1 seconds.")
                                    .arg(static_cast<qint64>(std::trunc(std::max(timeoutSeconds, 0.1)))));
    co_return;
}
