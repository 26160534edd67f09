/*
 * Builds the transfer pipeline from the parts the application passes: the log emitter first, then
 * the upload coordinator that uses it, then the listener and the manual import, which both get a
 * callback that posts upload requests to the coordinator. When an application state is given, the
 * listener's and coordinator's signals are wired to its activity, chart, prompts, counters, speed
 * and records. Two notification observers turn sign-in changes and an acceptance of the terms into
 * gated upload requests, and the destructor removes them. startListenerAndWait() starts the
 * listener and turns a posted error, or a listener that is not running, into StoreStartupError.
 */
#include "BrivelGateway/App/Store.h"

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/App/GatewaySetupRequirement.h"
#include "BrivelGateway/App/ImportPanel.h"
#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "KorDCMNetwork/DCMNetServiceDelegate.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Used when the listener's error notification carries no string under the message key.
const QString genericStartFailure = QStringLiteral("Failed to start DIMSE listener.");

} // namespace

// Members are built in declaration order, so m_logEmitter exists before the coordinator takes a
// reference to it; declaring m_uploadCoordinator above m_logEmitter in the header would
// dereference an empty pointer here.
Store::Store(Parts parts, QObject* parent)
    : QObject(parent),
      m_notifications(parts.notifications),
      m_settings(parts.settings),
      m_logEmitter(std::make_unique<StoreLogEmitter>(parts.logger)),
      m_uploadCoordinator(std::make_unique<StoreUploadCoordinator>(*m_logEmitter, parts.cleanupService,
                                                                   withSettings(std::move(parts.uploads), parts.settings)))
{
    QPointer<StoreUploadCoordinator> coordinator(m_uploadCoordinator.get());
    // Received and imported files ask for an upload directly, before any setup gate.
    const auto requestUpload = [coordinator](const QString& reason) {
        // Queued on the application object, so the coordinator is called from the main event loop
        // whatever thread the listener or import asks from; the QPointer drops the request once
        // the coordinator is gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [coordinator, reason] {
                if (coordinator)
                    coordinator->requestUpload(reason);
            },
            Qt::QueuedConnection);
    };
    // Built in the body, after the coordinator, because both services hold requestUpload.
    m_listenerService = std::make_unique<StoreListenerService>(parts.dbService, *m_logEmitter, requestUpload,
                                                               m_notifications, m_settings, parts.announcer);
    StoreManualImportService::PathChooser chooser = parts.chooseImportPaths;
    if (!chooser)
        chooser = [] { return ImportPanel::choose(); };
    m_manualImportService =
        std::make_unique<StoreManualImportService>(parts.dbService, *m_logEmitter, requestUpload, std::move(chooser));
    if (parts.appState)
        publishTo(*parts.appState);
    QPointer<Store> self(this);
    // Each observer holds a QPointer to the store, so a notification arriving after destruction
    // does nothing; the ids are kept for the destructor.
    m_authObserver = m_notifications.addObserver(NotificationNames::authStateChanged, this, [self](const QVariantMap&) {
        if (self)
            self->triggerUpload(QStringLiteral("auth_state_changed"));
    });
    m_termsObserver =
        m_notifications.addObserver(NotificationNames::brivelCloudTermsAccepted, this, [self](const QVariantMap&) {
            if (self)
                self->triggerUpload(QStringLiteral("terms_accepted"));
        });
}

Store::~Store()
{
    m_notifications.removeObserver(m_authObserver);
    m_notifications.removeObserver(m_termsObserver);
}

Store& Store::shared()
{
    return ApplicationMember<Store>::get("Store");
}

StoreUploadCoordinator::Collaborators Store::withSettings(StoreUploadCoordinator::Collaborators uploads,
                                                          Settings& settings)
{
    // The defaults read settings at every call rather than once, so a changed execution mode or
    // device id reaches the next upload; settings must outlive the coordinator, as these lambdas
    // hold it by reference.
    if (!uploads.executionConfig) {
        uploads.executionConfig = [&settings] {
            return StoreUpload::ExecutionConfig::current(settings, settings.defaults());
        };
    }
    if (!uploads.deviceId)
        uploads.deviceId = [&settings] { return settings.deviceId(); };
    return uploads;
}

void Store::publishTo(GatewayAppState& state)
{
    StoreListenerService* const listener = m_listenerService.get();
    ListenerActivity* const activity = state.listener();
    QPointer<StoreListenerService> guarded(listener);
    // Reports not listening once the listener is destroyed instead of calling into it.
    activity->setListenerStateProvider([guarded] { return guarded && guarded->isListening(); });
    // Each connection names a state object as its context, so it is cut when either side is
    // destroyed.
    connect(listener, &StoreListenerService::associationStarted, activity, &ListenerActivity::associationStarted);
    connect(listener, &StoreListenerService::associationEnded, activity, &ListenerActivity::associationEnded);
    connect(listener, &StoreListenerService::allAssociationsEnded, activity,
            &ListenerActivity::clearReceivingAssociations);
    TransferChart* const chart = state.transferChart();
    connect(listener, &StoreListenerService::fileReceived, chart, [chart] { chart->recordReceivedItem(); });
    // A received file adds to the chart's current bucket above; only the counters read again.
    GatewayPrompts* const prompts = state.prompts();
    connect(listener, &StoreListenerService::waitingFilesChanged, prompts, [guarded, prompts] {
        if (guarded)
            prompts->setReceivedFilesWaitingMessage(guarded->waitingFiles().waitingMessage());
    });
    RecordCounters* const counters = state.counters();
    connect(listener, &StoreListenerService::recordsChanged, counters, [counters] { counters->refreshCounts(); });

    connect(m_uploadCoordinator.get(), &StoreUploadCoordinator::uploadThroughput, state.uploadSpeed(),
            &UploadSpeed::recordUploadThroughput);
    // Holds state by reference; the connections using it have &state as context, so they end when
    // state does.
    const auto refreshRecords = [&state] { state.refreshRecords(); };
    connect(m_uploadCoordinator.get(), &StoreUploadCoordinator::recordsChanged, &state, refreshRecords);
    // Emitted on the import's queue: delivered on the state's thread.
    connect(m_manualImportService.get(), &StoreManualImportService::recordsChanged, &state, refreshRecords);
}

void Store::triggerUpload(const QString& reason)
{
    if (isGatewaySetupRequired(m_settings))
        return;
    m_uploadCoordinator->requestUpload(reason);
}

QCoro::Task<> Store::startListenerAndWait(double timeoutSeconds)
{
    // The listener opens its port on this thread: a failed start has posted its error by the time
    // startListening() returns.
    std::optional<QString> failure;
    // The observer holds failure by reference; it is removed as soon as startListening() returns,
    // before this frame can end.
    const int observer = m_notifications.addObserver(NotificationNames::storeListenerError, this, [&failure](const QVariantMap& info) {
        const QVariant message = info.value(NotificationNames::messageKey);
        // A message of any other type, or none at all, gives genericStartFailure.
        failure = message.typeId() == QMetaType::QString ? message.toString() : genericStartFailure;
    });
    m_listenerService->startListening();
    m_notifications.removeObserver(observer);
    if (failure)
        throw StoreStartupError(*failure);
    // The figure is clamped to at least 0.1 and then truncated: 2.7 prints 2, and 0.05 prints 0.
    if (!m_listenerService->isListening())
        throw StoreStartupError(QStringLiteral("DIMSE listener did not start within %1 seconds.")
                                    .arg(static_cast<qint64>(std::trunc(std::max(timeoutSeconds, 0.1)))));
    co_return;
}
