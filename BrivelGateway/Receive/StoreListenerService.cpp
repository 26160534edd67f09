/*
 * Runs the storage listener and imports each file it receives into the local store. Runs holds
 * what the listener's worker-thread callbacks and the import pool need, and the service shares it
 * with them through shared and weak pointers, so a late callback still finds valid state. Each
 * received file goes through startImport, which skips a path that is already queued. It is then
 * imported by importReceivedFile on the pool, and the outcome reaches ReceivedFileRetry on the GUI
 * thread: stored, kept for a retry, or set aside. The destructor drops the listener before closing
 * Runs, so no file is handed over after imports stop.
 */
#include "BrivelGateway/Receive/StoreListenerService.h"

#include "BrivelGateway/LocalStore/DBServiceProtocol.h"
#include "BrivelGateway/LocalStore/GatewayImportError.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "KorUtils/Concurrency/OnGuiThread.h"
#include "KorDCMNetwork/DCMNetServiceDelegate.h"
#include "KorDCMNetwork/DCMTKStoreSCP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

namespace {

// Why an import that did not refuse the file failed.
ReceivedFileRetry::Reason keptReason(const std::exception_ptr& error)
{
    // Rethrowing the captured exception is how its dynamic type is tested; every branch returns a
    // reason, so nothing escapes.
    try {
        std::rethrow_exception(error);
    } catch (const GatewayImportError& failure) {
        if (failure.isDiskFull())
            return ReceivedFileRetry::Reason::diskFull;
        if (failure.kind() == GatewayImportError::Kind::databaseSaveRejected)
            return ReceivedFileRetry::Reason::databaseUnavailable;
        // A GatewayImportError that is neither a full disk nor a rejected database save counts as
        // the storage folder failing.
        return ReceivedFileRetry::Reason::storageFolderUnwritable;
    } catch (...) {
        // Any other failure is attributed to the database.
        return ReceivedFileRetry::Reason::databaseUnavailable;
    }
}

qint32 toInt32(qint64 value)
{
    // Out-of-range settings are clamped rather than wrapped: 5000000000 becomes 2147483647, and
    // -5000000000 becomes -2147483648.
    return static_cast<qint32>(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace

// What the listener's callbacks and the import threads share with the service; it outlives the
// service for as long as any of them still runs.
struct StoreListenerService::Runs {
    DBServiceProtocol& dbService;
    StoreLogEmitter& logEmitter;
    UploadRequest onImportSucceeded;
    QPointer<StoreListenerService> service;   // what the signals are emitted from, on the GUI thread
    // A pool owned by Runs, so close and waitForImports wait only for this service's imports.
    QThreadPool importPool;

    // Guards closed and inFlight, which the listener threads, the GUI thread and the import
    // threads all touch.
    std::mutex lock;
    bool closed = false;   // the service is gone: no import starts any more
    // Files queued or being imported: a file listed again meanwhile (a restart) is not imported twice.
    QSet<QString> inFlight;

    Runs(DBServiceProtocol& db, StoreLogEmitter& emitter, UploadRequest onSucceeded, StoreListenerService* owner)
        : dbService(db), logEmitter(emitter), onImportSucceeded(std::move(onSucceeded)), service(owner)
    {
        importPool.setMaxThreadCount(importThreads);
    }

    // Imports the file on the import pool, unless it is queued or being imported already, or the
    // service is gone: then it stays in the incoming folder for the next start.
    void startImport(const std::weak_ptr<Runs>& weakRuns, const QString& path, const QString& associationId)
    {
        // Normalized, so the same file named through a relative path or with redundant separators
        // matches its inFlight entry.
        const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        std::lock_guard guard(lock);
        // The test and the insert happen under one lock, so two threads that report the same file
        // cannot both queue it.
        if (closed || inFlight.contains(file))
            return;
        inFlight.insert(file);
        importPool.start([weakRuns, file, associationId] {
            // The task holds only a weak reference; if Runs is already gone when it runs, it does
            // nothing.
            if (const std::shared_ptr<Runs> alive = weakRuns.lock()) {
                alive->importReceivedFile(file, associationId);
                // inFlight is cleared only after the import returns, so the file cannot be queued
                // again while it is still being imported.
                std::lock_guard done(alive->lock);
                alive->inFlight.remove(file);
            }
        });
    }
    // Imports under way use the database service and the log, which the service's owner destroys
    // after it: they finish first, and none starts afterwards.
    void close()
    {
        {
            // The lock is released before waiting, because finishing tasks take it to clear
            // inFlight; closed is set first, so nothing can be queued after the wait begins.
            std::lock_guard guard(lock);
            closed = true;
        }
        importPool.waitForDone();
    }

    void listenerEvent(GatewayLogLevel level, GatewayLogAction action, GatewayLogOutcome outcome,
                       QMap<QString, QString> details = {}, std::exception_ptr error = nullptr)
    {
        // Listener events carry no association or file, unlike receive events.
        logEmitter.emitEvent({.level = level,
                              .category = GatewayLogCategory::listener,
                              .action = action,
                              .outcome = outcome,
                              .details = std::move(details),
                              .error = error});
    }
    void receiveEvent(GatewayLogLevel level, GatewayLogAction action, GatewayLogOutcome outcome,
                      const QString& associationId, const std::optional<QString>& file, std::exception_ptr error = nullptr,
                      QMap<QString, QString> details = {})
    {
        logEmitter.emitEvent({.level = level,
                              .category = GatewayLogCategory::receive,
                              .action = action,
                              .outcome = outcome,
                              .associationId = associationId,
                              .filePath = file,
                              .details = std::move(details),
                              .error = error});
    }

    void importReceivedFile(const QString& file, const QString& associationId);
    void keepFailedFile(const QString& file, const QString& associationId);
};

void StoreListenerService::Runs::importReceivedFile(const QString& file, const QString& associationId)
{
    // Listed before a start while an earlier run's import of it finished: it is stored already.
    if (!QFileInfo::exists(file)) {
        // Reported as gone, so a retry pass waiting on this file stops counting it.
        onGuiThread(service, [file](StoreListenerService& owner) { owner.m_retry->fileGone(file); });
        return;
    }
    receiveEvent(GatewayLogLevel::info, GatewayLogAction::fileReceivedCallback, GatewayLogOutcome::started, associationId, file);
    // Emitted before the import, so the windows see the arrival even when the import then fails.
    onGuiThread(service, [](StoreListenerService& owner) { emit owner.fileReceived(); });
    receiveEvent(GatewayLogLevel::info, GatewayLogAction::importAttempted, GatewayLogOutcome::started, associationId, file);
    bool imported = false;
    bool refused = false;
    std::exception_ptr failure;
    try {
        dbService.importFile(file, DBServiceProtocol::SourceUse::handOver);
        imported = true;
    } catch (const GatewayImportError& error) {
        // Only a GatewayImportError can refuse the file; any other std::exception leads to the
        // retry branch below.
        refused = error.refusesTheFile();
        failure = std::current_exception();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // Both refused and retryable failures are logged here, before either is handled.
    if (failure)
        receiveEvent(GatewayLogLevel::error, GatewayLogAction::importFailed, GatewayLogOutcome::failed, associationId, file,
                     failure);
    if (imported) {
        receiveEvent(GatewayLogLevel::info, GatewayLogAction::importSucceeded, GatewayLogOutcome::succeeded, associationId, file);
        // recordsChanged and fileStored run in one GUI-thread call; fileStored also resets the
        // retry delay and retries the other waiting files.
        onGuiThread(service, [file](StoreListenerService& owner) {
            emit owner.recordsChanged();
            owner.m_retry->fileStored(file);
        });
        // The upload request is made on the import thread, not on the GUI thread.
        if (onImportSucceeded)
            onImportSucceeded(QStringLiteral("receive_import_succeeded"));
    } else if (refused) {
        // A refused or retryable file must not be deleted below, so both of these branches return.
        keepFailedFile(file, associationId);
        return;
    } else {
        // Not stored (a full disk, a failing database): the sender was told the file is stored, so
        // it stays in the incoming folder and is tried again.
        const ReceivedFileRetry::Reason reason = keptReason(failure);
        onGuiThread(service, [file, reason](StoreListenerService& owner) { owner.m_retry->fileKept(file, reason); });
        return;
    }
    // Only a stored file reaches this point; a failed delete is logged as a warning and leaves the
    // file in the incoming folder.
    QFile received(file);
    if (received.remove()) {
        receiveEvent(GatewayLogLevel::info, GatewayLogAction::incomingFileDeleted, GatewayLogOutcome::succeeded, associationId, file);
    } else {
        const GatewaySystemError reason(received.errorString());
        receiveEvent(GatewayLogLevel::warning, GatewayLogAction::incomingFileDeleted, GatewayLogOutcome::failed, associationId,
                     file, std::make_exception_ptr(reason));
    }
}

// A file the import refused for what it is would fail the same way at every start: it is kept aside
// among the store's failed files, for the user to look at, and leaves the incoming folder.
void StoreListenerService::Runs::keepFailedFile(const QString& file, const QString& associationId)
{
    try {
        // If this throws, the success event and fileGone are skipped, and the catch reports the
        // file as kept instead.
        dbService.keepFailedFile(file);
        receiveEvent(GatewayLogLevel::info, GatewayLogAction::incomingFileDeleted, GatewayLogOutcome::succeeded, associationId,
                     file, nullptr, {{QStringLiteral("kept_in"), QStringLiteral("failed_files")}});
        onGuiThread(service, [file](StoreListenerService& owner) { owner.m_retry->fileGone(file); });
    } catch (const std::exception&) {
        receiveEvent(GatewayLogLevel::warning, GatewayLogAction::incomingFileDeleted, GatewayLogOutcome::failed, associationId,
                     file, std::current_exception());
        // Still in the incoming folder: tried again, and set aside then.
        onGuiThread(service, [file](StoreListenerService& owner) {
            // The retry is reported as storageFolderUnwritable, whatever error the move threw.
            owner.m_retry->fileKept(file, ReceivedFileRetry::Reason::storageFolderUnwritable);
        });
    }
}

StoreListenerService::StoreListenerService(DBServiceProtocol& dbService, StoreLogEmitter& logEmitter,
                                           UploadRequest onImportSucceeded, NotificationCenter& notifications,
                                           Settings& settings, DCMNetServiceDelegate* announcer,
                                           const OneShotTimer::Factory& timers, QObject* parent)
    : QObject(parent),
      m_runs(std::make_shared<Runs>(dbService, logEmitter, std::move(onImportSucceeded), this)),
      m_notifications(notifications),
      m_settings(settings),
      m_announcer(announcer)
{
    // The retry callback holds a weak reference, so a wait that ends during teardown imports
    // nothing; retried files carry no association id.
    const std::weak_ptr<Runs> weakRuns = m_runs;
    m_retry = std::make_unique<ReceivedFileRetry>(
        [weakRuns](const QString& path) {
            if (const std::shared_ptr<Runs> runs = weakRuns.lock())
                runs->startImport(weakRuns, path, QString());
        },
        timers);
    // The retry's waitingChanged is forwarded as this service's waitingFilesChanged.
    connect(m_retry.get(), &ReceivedFileRetry::waitingChanged, this, &StoreListenerService::waitingFilesChanged);
    if (m_announcer) {
        std::weak_ptr<Runs> runs = m_runs;
        connect(m_announcer, &DCMNetServiceDelegate::warning, this, [this, runs](const QString& message) {
            // The message is stored for announcementProblem on the GUI thread, then logged through
            // a weak reference to Runs.
            m_announcementProblem = message;
            if (const std::shared_ptr<Runs> shared = runs.lock())
                shared->listenerEvent(GatewayLogLevel::warning, GatewayLogAction::listenerAnnouncementFailed,
                                      GatewayLogOutcome::failed, {}, std::make_exception_ptr(GatewaySystemError(message)));
        });
        connect(m_announcer, &DCMNetServiceDelegate::stateChanged, this, [this](DCMNetServiceDelegate::State state) {
            using State = DCMNetServiceDelegate::State;
            // Any state other than waiting for the daemon or failed clears the problem, so it is
            // shown only while the announcement cannot be made.
            if (state != State::waitingForDaemon && state != State::failed)
                m_announcementProblem.reset();
        });
    }
}

StoreListenerService::~StoreListenerService()
{
    // Destroying the listener waits for its associations, so no received file is handed over after it.
    m_storeListener.reset();
    // The announcement is withdrawn once the listener is gone; close then waits for the imports
    // that use the database and the log.
    unpublishBonjourService();
    m_runs->close();
}

std::optional<QString> StoreListenerService::resolveIncomingPath() const
{
    // Folders are stored as plain paths here; there are no access bookmarks to resolve.
    const std::optional<QString> stored = m_settings.listenerDestinationFolder.value();
    // A stored folder that is empty or only whitespace counts as none.
    if (stored && !stored->trimmed().isEmpty())
        return stored;
    return std::nullopt;
}

QString StoreListenerService::incomingFolder() const
{
    return resolveIncomingPath().value_or(DCMTKStoreSCP::defaultIncomingPath());
}

void StoreListenerService::startListening()
{
    // Settings are read again at each start, so changed settings apply at the next start.
    const DCMListenerSettings settings = Settings::loadListenerSettings(m_settings.defaults());
    const QString port = QString::number(settings.port);
    m_runs->listenerEvent(GatewayLogLevel::info, GatewayLogAction::listenerStartRequested, GatewayLogOutcome::started,
                          {{QStringLiteral("port"), port}});
    const auto skipped = [&](const QString& reason) {
        m_runs->listenerEvent(GatewayLogLevel::info, GatewayLogAction::listenerStartRequested, GatewayLogOutcome::skipped,
                              {{QStringLiteral("reason"), reason}, {QStringLiteral("port"), port}});
    };
    // A missing enabled flag counts as enabled.
    if (!settings.isEnabled.value_or(true)) {
        skipped(QStringLiteral("listener_disabled"));
        return;
    }
    // A second start while a listener object exists is logged as skipped and changes nothing.
    if (m_storeListener) {
        skipped(QStringLiteral("already_listening"));
        return;
    }
    const std::optional<QString> incomingPath = resolveIncomingPath();
    // Created before the port opens, so isListening is already true here; handleStartFailure
    // resets it if the start fails.
    m_storeListener = std::make_unique<DCMTKStoreSCP>();
    m_storeListener->setPreferredTransferSyntax(settings.syntax.transferSyntax());
    m_notifications.post(NotificationNames::storeListenerStateChanged);

    // Received files an earlier run left (a failed import, a stop or an end before their import);
    // listed before new ones can arrive. Only the listener's own files are ever listed.
    const QStringList leftovers = DCMTKStoreSCP::receivedFiles(incomingFolder());

    // The association callbacks hold Runs strongly, so their logging stays valid while listener
    // threads call them; the progress callback holds it weakly and does nothing once Runs is gone.
    const std::shared_ptr<Runs> runs = m_runs;
    const std::weak_ptr<Runs> weakRuns = runs;
    DCMTKStoreSCP::Callbacks callbacks;
    callbacks.started = [runs](QString, QString associationId) {
        runs->receiveEvent(GatewayLogLevel::info, GatewayLogAction::associationStarted, GatewayLogOutcome::started,
                           associationId, std::nullopt);
        // Signals go through onGuiThread with Runs' QPointer to the service, so they are emitted
        // on the GUI thread from the service.
        onGuiThread(runs->service, [associationId](StoreListenerService& owner) { emit owner.associationStarted(associationId); });
    };
    callbacks.complete = [runs](QString associationId) {
        runs->receiveEvent(GatewayLogLevel::info, GatewayLogAction::associationCompleted, GatewayLogOutcome::completed,
                           associationId, std::nullopt);
        onGuiThread(runs->service, [associationId](StoreListenerService& owner) { emit owner.associationEnded(associationId); });
    };
    callbacks.failed = [runs](QString associationId, QString message) {
        runs->receiveEvent(GatewayLogLevel::error, GatewayLogAction::associationFailed, GatewayLogOutcome::failed,
                           associationId, std::nullopt, std::make_exception_ptr(StoreError(message)));
        onGuiThread(runs->service, [associationId](StoreListenerService& owner) { emit owner.associationEnded(associationId); });
    };
    // Each completed file is handed to startImport; repeated reports of one path while it is
    // queued or importing start it only once.
    callbacks.progress = [weakRuns](QString, QString filePath, QString associationId, double) {
        if (const std::shared_ptr<Runs> shared = weakRuns.lock())
            shared->startImport(weakRuns, filePath, associationId);
    };
    DCMTKStoreSCP::Options options;
    options.aeTitle = settings.aeTitle;
    options.port = toInt32(settings.port);
    options.bindAddress = m_bindAddress;
    options.timeout = toInt32(settings.timeout);
    // An empty incomingPath leaves the choice to the listener's default folder.
    options.incomingPath = incomingPath;
    const qint32 result = m_storeListener->startListening(options, std::move(callbacks));

    if (result != DCMTKStoreSCP::started) {
        m_runs->listenerEvent(GatewayLogLevel::error, GatewayLogAction::listenerStartFailed, GatewayLogOutcome::failed,
                              {{QStringLiteral("port"), port}, {QStringLiteral("listener_result"), QString::number(result)}},
                              std::make_exception_ptr(GatewaySystemError(
                                  QStringLiteral("startListeningAETitle returned non-zero result: ") + m_storeListener->lastError())));
        // The leftovers are not imported after a failed start; they stay in the incoming folder
        // for the next start.
        handleStartFailure(settings.port, result);
        return;
    }
    m_runs->listenerEvent(GatewayLogLevel::info, GatewayLogAction::listenerStartSucceeded, GatewayLogOutcome::succeeded,
                          {{QStringLiteral("port"), port}});
    // The announced port is the one actually opened, which differs from settings.port when that is
    // 0.
    publishBonjourService(settings, m_storeListener->boundPort());
    // Leftovers are queued only after a successful start, and without an association id.
    for (const QString& leftover : leftovers)
        m_runs->startImport(weakRuns, leftover, QString());
}

quint16 StoreListenerService::boundPort() const
{
    return m_storeListener ? m_storeListener->boundPort() : 0;
}

void StoreListenerService::handleStartFailure(qint64 port, qint32 result)
{
    // Example: an unwritable incoming folder wins over everything else. Otherwise, port 104 with
    // the default start of 1024 and no capability gives the not-permitted text, and port 11112
    // gives the generic in-use text.
    const ListenerPortRights rights = ListenerPortRights::ofThisProcess();
    const QString message = result == DCMTKStoreSCP::incomingFolderUnavailable ? incomingFolderFailedMessage
                            : !rights.mayBind(port) ? startNotPermittedPrefix + rights.notPermittedMessage(port)
                                                    : startFailedMessage.arg(port);
    // Reset before the notifications, so observers of the state change already see isListening as
    // false.
    m_storeListener.reset();
    unpublishBonjourService();
    m_notifications.post(NotificationNames::storeListenerStateChanged);
    m_notifications.post(NotificationNames::storeListenerError,
                         {{NotificationNames::messageKey, message}});
}

void StoreListenerService::stopListening()
{
    const bool hadActiveListener = m_storeListener != nullptr;
    m_storeListener.reset();   // stops it and waits for its associations
    unpublishBonjourService();
    m_notifications.post(NotificationNames::storeListenerStateChanged);
    // A stop with no listener is still logged, but as skipped.
    m_runs->listenerEvent(GatewayLogLevel::info, GatewayLogAction::listenerStopped,
                          hadActiveListener ? GatewayLogOutcome::completed : GatewayLogOutcome::skipped,
                          {{QStringLiteral("had_active_listener"), hadActiveListener ? QStringLiteral("true") : QStringLiteral("false")}});
    // Emitted even when nothing was listening.
    emit allAssociationsEnded();
}

void StoreListenerService::publishBonjourService(const DCMListenerSettings& settings, quint16 port)
{
    // Any earlier announcement is withdrawn first, so a restart does not leave an old port
    // announced.
    unpublishBonjourService();
    // A missing advertise flag counts as on.
    if (!settings.advertiseWithBonjour.value_or(true) || !m_announcer)
        return;
    // When dicomListener gives no service, nothing is announced.
    if (std::optional<DCMNetService> service =
            DCMNetService::dicomListener(settings.aeTitle, port, settings.syntax.title()))
        m_announcer->setPublisher(std::move(service));
}

void StoreListenerService::unpublishBonjourService()
{
    if (m_announcer)
        m_announcer->setPublisher(std::nullopt);
}

void StoreListenerService::waitForImports()
{
    // Waits on the pool without setting closed, so imports can still start afterwards.
    m_runs->importPool.waitForDone();
}
