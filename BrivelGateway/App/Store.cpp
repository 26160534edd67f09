#include "BrivelGateway/App/Store.h"

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/App/ImportPanel.h"
#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Upload/StoreUploadCoordinator.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "KorUtils/Concurrency/NextEmission.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString genericStartFailure = QStringLiteral("Failed to start DIMSE listener.");

// The first of a failed-start notification and the end of the wait.
class StartWatch : public QObject {
    Q_OBJECT
public:
    explicit StartWatch(NotificationCenter& notifications) : m_notifications(notifications)
    {
        QPointer<StartWatch> self(this);
        m_observer = m_notifications.addObserver(NotificationNames::storeListenerError, this, [self](const QVariantMap& info) {
            const QVariant message = info.value(NotificationNames::messageKey);
            const QString text = message.typeId() == QMetaType::QString ? message.toString() : genericStartFailure;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, text] {
                    if (self)
                        emit self->finished(false, text);
                },
                Qt::QueuedConnection);
        });
    }
    ~StartWatch() override { m_notifications.removeObserver(m_observer); }

signals:
    void finished(bool timedOut, QString failure);

private:
    NotificationCenter& m_notifications;
    int m_observer = 0;
};

} // namespace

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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [coordinator, reason] {
                if (coordinator)
                    coordinator->requestUpload(reason);
            },
            Qt::QueuedConnection);
    };
    m_listenerService = std::make_unique<StoreListenerService>(parts.dbService, *m_logEmitter, requestUpload, parts.appState,
                                                               m_notifications, m_settings, parts.announcer);
    StoreManualImportService::PathChooser chooser = parts.chooseImportPaths;
    if (!chooser)
        chooser = [] { return ImportPanel::choose(); };
    m_manualImportService =
        std::make_unique<StoreManualImportService>(parts.dbService, *m_logEmitter, requestUpload, std::move(chooser));
    if (parts.appState)
        publishTo(*parts.appState);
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
    return ApplicationMember<Store>::get("Store");
}

StoreUploadCoordinator::Collaborators Store::withSettings(StoreUploadCoordinator::Collaborators uploads,
                                                          Settings& settings)
{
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
    activity->setListenerStateProvider([guarded] { return guarded && guarded->isListening(); });
    connect(listener, &StoreListenerService::associationStarted, activity, &ListenerActivity::associationStarted);
    connect(listener, &StoreListenerService::associationEnded, activity, &ListenerActivity::associationEnded);
    connect(listener, &StoreListenerService::allAssociationsEnded, activity,
            &ListenerActivity::clearReceivingAssociations);
    TransferChart* const chart = state.transferChart();
    connect(listener, &StoreListenerService::fileReceived, chart, [chart] { chart->recordReceivedItem(); });
    // A received file adds to the chart's current bucket above; only the counters read again.
    RecordCounters* const counters = state.counters();
    connect(listener, &StoreListenerService::recordsChanged, counters, [counters] { counters->refreshCounts(); });

    connect(m_uploadCoordinator.get(), &StoreUploadCoordinator::uploadThroughput, state.uploadSpeed(),
            &UploadSpeed::recordUploadThroughput);
    const auto refreshRecords = [&state] { state.refreshRecords(); };
    connect(m_uploadCoordinator.get(), &StoreUploadCoordinator::recordsChanged, &state, refreshRecords);
    // Emitted on the import's queue: delivered on the state's thread.
    connect(m_manualImportService.get(), &StoreManualImportService::recordsChanged, &state, refreshRecords);
}

void Store::triggerUpload(const QString& reason)
{
    if (!m_settings.gatewaySetupCompleted.value() || m_settings.gatewaySetupVersion.value() < 1)
        return;
    m_uploadCoordinator->requestUpload(reason);
}

QCoro::Task<> Store::startListenerAndWait(double timeoutSeconds)
{
    StartWatch watch(m_notifications);
    m_listenerService->startListening();
    const double shown = std::max(timeoutSeconds, 0.1);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &watch, [&watch] { emit watch.finished(true, QString()); });
    timer.start(static_cast<int>(std::llround(std::max(timeoutSeconds, 0.0) * 1000)));

    QPointer<Store> self(this);
    const auto [timedOut, failure] = co_await nextEmission(&watch, &StartWatch::finished);
    if (!timedOut)
        throw StoreStartupError(failure);
    if (!self || !m_listenerService->isListening())
        throw StoreStartupError(QStringLiteral("DIMSE listener did not start within %1 seconds.")
                                    .arg(static_cast<qint64>(std::trunc(shown))));
}

#include "Store.moc"
