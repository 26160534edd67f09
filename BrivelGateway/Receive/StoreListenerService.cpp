#include "BrivelGateway/Receive/StoreListenerService.h"

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/LocalStore/DBServiceProtocol.h"
#include "BrivelGateway/LocalStore/GatewayImportError.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "KorUtils/Concurrency/OnGuiThread.h"
#include "KorDCMNetwork/DCMNetServiceDelegate.h"
#include "KorDCMNetwork/DCMTKStoreSCP.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <mutex>
#include <set>

namespace {

qint32 toInt32(qint64 value)
{
    return static_cast<qint32>(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace

// What the listener's callbacks and the import threads share with the service; it outlives the
// service for as long as any of them still runs.
struct StoreListenerService::Runs {
    DBServiceProtocol& dbService;
    StoreLogEmitter& logEmitter;
    UploadRequest onImportSucceeded;
    QPointer<GatewayAppState> appState;
    QThreadPool importPool;

    std::mutex lock;
    std::optional<QString> currentRunId;
    std::set<QString> stopRequested;
    bool closed = false;   // the service is gone: no import starts any more

    Runs(DBServiceProtocol& db, StoreLogEmitter& emitter, UploadRequest onSucceeded, GatewayAppState* state)
        : dbService(db), logEmitter(emitter), onImportSucceeded(std::move(onSucceeded)), appState(state)
    {
    }

    QString beginListenerRun()
    {
        std::lock_guard guard(lock);
        const QString runId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        currentRunId = runId;
        stopRequested.erase(runId);
        return runId;
    }
    std::optional<QString> markCurrentRunStopRequested()
    {
        std::lock_guard guard(lock);
        if (currentRunId)
            stopRequested.insert(*currentRunId);
        return currentRunId;
    }
    void endListenerRun(const QString& runId)
    {
        std::lock_guard guard(lock);
        stopRequested.erase(runId);
        if (currentRunId == runId)
            currentRunId.reset();
    }
    bool isStopRequested(const QString& runId)
    {
        std::lock_guard guard(lock);
        return stopRequested.count(runId) > 0;
    }
    // Imports the file on the import pool, unless the service is gone: then it stays in the
    // incoming folder for the next start.
    void startImport(const std::weak_ptr<Runs>& weakRuns, const QString& path, const QString& associationId)
    {
        std::lock_guard guard(lock);
        if (closed)
            return;
        importPool.start([weakRuns, path, associationId] {
            if (const std::shared_ptr<Runs> alive = weakRuns.lock())
                alive->importReceivedFile(path, associationId);
        });
    }
    // Imports under way use the database service and the log, which the service's owner destroys
    // after it: they finish first, and none starts afterwards.
    void close()
    {
        {
            std::lock_guard guard(lock);
            closed = true;
        }
        importPool.waitForDone();
    }

    void listenerEvent(GatewayLogLevel level, GatewayLogAction action, GatewayLogOutcome outcome,
                       QMap<QString, QString> details = {}, std::exception_ptr error = nullptr)
    {
        logEmitter.emitEvent({.level = level,
                              .category = GatewayLogCategory::listener,
                              .action = action,
                              .outcome = outcome,
                              .details = std::move(details),
                              .error = error});
    }
    void receiveEvent(GatewayLogLevel level, GatewayLogAction action, GatewayLogOutcome outcome,
                      const QString& associationId, const std::optional<QString>& file, std::exception_ptr error = nullptr)
    {
        logEmitter.emitEvent({.level = level,
                              .category = GatewayLogCategory::receive,
                              .action = action,
                              .outcome = outcome,
                              .associationId = associationId,
                              .filePath = file,
                              .error = error});
    }

    void importReceivedFile(const QString& path, const QString& associationId);
};

void StoreListenerService::Runs::importReceivedFile(const QString& path, const QString& associationId)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    receiveEvent(GatewayLogLevel::info, GatewayLogAction::fileReceivedCallback, GatewayLogOutcome::started, associationId, file);
    onGuiThread(appState, [](GatewayAppState& state) { state.recordReceivedItem(); });
    receiveEvent(GatewayLogLevel::info, GatewayLogAction::importAttempted, GatewayLogOutcome::started, associationId, file);
    bool imported = false;
    bool notDicom = false;
    try {
        dbService.importFile(file, DBServiceProtocol::SourceUse::handOver);
        imported = true;
    } catch (const GatewayImportError& error) {
        notDicom = error.kind() == GatewayImportError::Kind::dicomParseFailed;
        receiveEvent(GatewayLogLevel::error, GatewayLogAction::importFailed, GatewayLogOutcome::failed, associationId, file,
                     std::current_exception());
    } catch (const std::exception&) {
        receiveEvent(GatewayLogLevel::error, GatewayLogAction::importFailed, GatewayLogOutcome::failed, associationId, file,
                     std::current_exception());
    }
    if (imported) {
        receiveEvent(GatewayLogLevel::info, GatewayLogAction::importSucceeded, GatewayLogOutcome::succeeded, associationId, file);
        onGuiThread(appState, [](GatewayAppState& state) { state.refreshCounts(); });
        if (onImportSucceeded)
            onImportSucceeded(QStringLiteral("receive_import_succeeded"));
    } else if (!notDicom) {
        // Not stored (a full disk, a database that refused it): the modality was told the file is
        // stored, so it stays in the incoming folder for the next listener start to import.
        return;
    }
    QFile received(file);
    if (received.remove()) {
        receiveEvent(GatewayLogLevel::info, GatewayLogAction::incomingFileDeleted, GatewayLogOutcome::succeeded, associationId, file);
    } else {
        const StoreError reason(received.errorString());
        receiveEvent(GatewayLogLevel::warning, GatewayLogAction::incomingFileDeleted, GatewayLogOutcome::failed, associationId,
                     file, std::make_exception_ptr(reason));
    }
}

StoreListenerService::StoreListenerService(DBServiceProtocol& dbService, StoreLogEmitter& logEmitter,
                                           UploadRequest onImportSucceeded, GatewayAppState* appState,
                                           NotificationCenter& notifications, Settings& settings,
                                           DCMNetServiceDelegate* announcer, QObject* parent)
    : QObject(parent),
      m_runs(std::make_shared<Runs>(dbService, logEmitter, std::move(onImportSucceeded), appState)),
      m_notifications(notifications),
      m_settings(settings),
      m_announcer(announcer)
{
    if (m_announcer) {
        std::weak_ptr<Runs> runs = m_runs;
        connect(m_announcer, &DCMNetServiceDelegate::warning, this, [runs](const QString& message) {
            if (const std::shared_ptr<Runs> shared = runs.lock())
                shared->listenerEvent(GatewayLogLevel::warning, GatewayLogAction::listenerAnnouncementFailed,
                                      GatewayLogOutcome::failed, {}, std::make_exception_ptr(StoreError(message)));
        });
    }
}

StoreListenerService::~StoreListenerService()
{
    if (m_storeListener)
        m_storeListener->stop();
    unpublishBonjourService();
    m_runs->close();
}

std::optional<QString> StoreListenerService::resolveIncomingPath() const
{
    // Folders are stored as plain paths here; there are no access bookmarks to resolve.
    const std::optional<QString> stored = m_settings.listenerDestinationFolder.value();
    if (stored && !stored->trimmed().isEmpty())
        return stored;
    return std::nullopt;
}

void StoreListenerService::startListening()
{
    const DCMListenerSettings settings = Settings::loadListenerSettings(m_settings.defaults());
    const QString port = QString::number(settings.port);
    m_runs->listenerEvent(GatewayLogLevel::info, GatewayLogAction::listenerStartRequested, GatewayLogOutcome::started,
                          {{QStringLiteral("port"), port}});
    const auto skipped = [&](const QString& reason) {
        m_runs->listenerEvent(GatewayLogLevel::info, GatewayLogAction::listenerStartRequested, GatewayLogOutcome::skipped,
                              {{QStringLiteral("reason"), reason}, {QStringLiteral("port"), port}});
    };
    if (!settings.isEnabled.value_or(true)) {
        skipped(QStringLiteral("listener_disabled"));
        return;
    }
    if (m_storeListener) {
        skipped(QStringLiteral("already_listening"));
        return;
    }
    const std::optional<QString> incomingPath = resolveIncomingPath();
    auto listener = std::make_shared<DCMTKStoreSCP>();
    listener->setPreferredTransferSyntax(settings.syntax.transferSyntax());
    const QString runId = m_runs->beginListenerRun();
    m_storeListener = listener;
    publishBonjourService(settings);
    m_notifications.post(NotificationNames::storeListenerStateChanged);

    QPointer<StoreListenerService> self(this);
    std::shared_ptr<Runs> runs = m_runs;
    QThreadPool::globalInstance()->start([self, runs, listener, settings, incomingPath, runId] {
        // Files a failed import left in the incoming folder; listed before new ones can arrive.
        QStringList leftovers;
        const QString folder = incomingPath.value_or(DCMTKStoreSCP::defaultIncomingPath());
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed))
            leftovers << entry.absoluteFilePath();

        std::weak_ptr<Runs> weakRuns = runs;
        const qint32 result = listener->startListening(
            settings.aeTitle, toInt32(settings.port), false, false, 1, false, toInt32(settings.timeout), incomingPath,
            [runs, runId](QString, QString associationId) {
                if (!runs->isStopRequested(runId))
                    runs->receiveEvent(GatewayLogLevel::info, GatewayLogAction::associationStarted, GatewayLogOutcome::started,
                                       associationId, std::nullopt);
                onGuiThread(runs->appState, [associationId](GatewayAppState& state) { state.associationStarted(associationId); });
            },
            [runs, runId](QString associationId) {
                if (!runs->isStopRequested(runId))
                    runs->receiveEvent(GatewayLogLevel::info, GatewayLogAction::associationCompleted,
                                       GatewayLogOutcome::completed, associationId, std::nullopt);
                onGuiThread(runs->appState, [associationId](GatewayAppState& state) { state.associationEnded(associationId); });
            },
            [runs, runId](QString associationId, QString message) {
                if (!runs->isStopRequested(runId))
                    runs->receiveEvent(GatewayLogLevel::error, GatewayLogAction::associationFailed, GatewayLogOutcome::failed,
                                       associationId, std::nullopt, std::make_exception_ptr(StoreError(message)));
                onGuiThread(runs->appState, [associationId](GatewayAppState& state) { state.associationEnded(associationId); });
            },
            [weakRuns](QString, QString filePath, QString associationId, double) {
                if (const std::shared_ptr<Runs> shared = weakRuns.lock())
                    shared->startImport(weakRuns, filePath, associationId);
            },
            [] { return true; }, [] {}, [](QString) { return false; });

        const bool stopRequested = runs->isStopRequested(runId);
        if (result == DCMTKStoreSCP::started && !stopRequested) {
            runs->listenerEvent(GatewayLogLevel::info, GatewayLogAction::listenerStartSucceeded, GatewayLogOutcome::succeeded,
                                {{QStringLiteral("port"), QString::number(settings.port)}});
        } else if (result != DCMTKStoreSCP::started && !stopRequested) {
            runs->listenerEvent(GatewayLogLevel::error, GatewayLogAction::listenerStartFailed, GatewayLogOutcome::failed,
                                {{QStringLiteral("port"), QString::number(settings.port)},
                                 {QStringLiteral("listener_result"), QString::number(result)}},
                                std::make_exception_ptr(StoreError(QStringLiteral("startListeningAETitle returned non-zero result"))));
            const qint64 port = settings.port;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, port, listener] {
                    if (self)
                        self->handleStartFailure(port, listener);
                },
                Qt::QueuedConnection);
        }
        runs->endListenerRun(runId);
        if (result == DCMTKStoreSCP::started) {
            for (const QString& leftover : leftovers)
                runs->startImport(weakRuns, leftover, QString());
        }
    });
}

void StoreListenerService::handleStartFailure(qint64 port, const std::shared_ptr<DCMTKStoreSCP>& listener)
{
    if (m_storeListener == listener) {
        unpublishBonjourService();
        m_storeListener.reset();
    }
    m_notifications.post(NotificationNames::storeListenerStateChanged);
    m_notifications.post(NotificationNames::storeListenerError,
                         {{NotificationNames::messageKey, startFailedMessage.arg(port)}});
}

void StoreListenerService::stopListening()
{
    const bool hadActiveListener = m_storeListener != nullptr;
    if (hadActiveListener) {
        m_runs->markCurrentRunStopRequested();
        m_storeListener->stop();
    }
    m_storeListener.reset();
    unpublishBonjourService();
    m_notifications.post(NotificationNames::storeListenerStateChanged);
    m_runs->listenerEvent(GatewayLogLevel::info, GatewayLogAction::listenerStopped,
                          hadActiveListener ? GatewayLogOutcome::completed : GatewayLogOutcome::skipped,
                          {{QStringLiteral("had_active_listener"), hadActiveListener ? QStringLiteral("true") : QStringLiteral("false")}});
    onGuiThread(m_runs->appState, [](GatewayAppState& state) { state.clearReceivingAssociations(); });
}

void StoreListenerService::publishBonjourService(const DCMListenerSettings& settings)
{
    unpublishBonjourService();
    if (!settings.advertiseWithBonjour.value_or(true) || !m_announcer)
        return;
    if (std::optional<DCMNetService> service =
            DCMNetService::dicomListener(settings.aeTitle, toInt32(settings.port), settings.syntax.title()))
        m_announcer->setPublisher(std::move(service));
}

void StoreListenerService::unpublishBonjourService()
{
    if (m_announcer)
        m_announcer->setPublisher(std::nullopt);
}

void StoreListenerService::waitForImports()
{
    m_runs->importPool.waitForDone();
}
