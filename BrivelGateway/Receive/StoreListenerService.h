#pragma once

#include "BrivelGateway/GatewayError.h"
#include "BrivelGateway/Receive/ReceivedFileRetry.h"
#include "BrivelGateway/Receive/ListenerPortRights.h"
#include "BrivelGateway/Settings/DCMListenerSettings.h"
#include "KorUtils/Concurrency/OneShotTimer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DBServiceProtocol;
class DCMNetServiceDelegate;
class DCMTKStoreSCP;
class NotificationCenter;
class StoreLogEmitter;
class Settings;

// Runs the DICOM storage listener from the saved listener settings, announces it on the local
// network, and takes every received file into the local store. Lives on the GUI thread; the
// listener's callbacks and the imports run on worker threads, and what they report reaches the
// signals on the GUI thread.
class StoreListenerService : public QObject {
    Q_OBJECT
public:
    // The error attached to listener events; only its hash reaches the log.
    class StoreError : public GatewayError {
    public:
        using GatewayError::GatewayError;
    };

    using UploadRequest = std::function<void(const QString& reason)>;

    inline static const QString startFailedMessage =
        QStringLiteral("Failed to start DIMSE listener on port %1. Another app may already be using this port.");
    // Posted instead, before the reason, when this user may not open the port at all.
    inline static const QString startNotPermittedPrefix = QStringLiteral("Failed to start DIMSE listener. ");
    // Posted instead when the listener cannot write its incoming folder.
    inline static const QString incomingFolderFailedMessage =
        QStringLiteral("Failed to start DIMSE listener: the incoming folder cannot be written.");

    // Received files are imported this many at a time. Each import waits a moment for its commit,
    // to share it with the files that follow, and holds its thread meanwhile: enough threads for one
    // commit's files to wait while the next commit's gather.
    static constexpr int importThreads = 32;

    // timers: the waits before received files that could not be stored are tried again; empty, the
    // event loop's.
    StoreListenerService(DBServiceProtocol& dbService, StoreLogEmitter& logEmitter, UploadRequest onImportSucceeded,
                         NotificationCenter& notifications, Settings& settings, DCMNetServiceDelegate* announcer,
                         const OneShotTimer::Factory& timers = {}, QObject* parent = nullptr);
    // Stops the listener, then waits for the imports under way: none runs once this returns.
    ~StoreListenerService() override;

    // Starts the listener from the saved settings. The port is opened here, so when this returns
    // the listener runs, or its failure has been reported (storeListenerError).
    void startListening();
    void stopListening();
    // Whether a listener object of a run exists (from the start until a stop or a failed start).
    bool isListening() const { return m_storeListener != nullptr; }
    // The TCP port the running listener got (the system's pick when the settings say 0); 0 when none runs.
    quint16 boundPort() const;
    // The IPv4 address later starts listen on; empty, as by default, listens on every interface.
    void setBindAddress(const QString& address) { m_bindAddress = address; }
    const QString& bindAddress() const { return m_bindAddress; }

    // The folder chosen for received files: the stored one, else none (the listener's default).
    std::optional<QString> resolveIncomingPath() const;
    // The chosen folder, or the listener's default. The listener keeps its files in a private folder
    // inside it and touches nothing else there.
    QString incomingFolder() const;

    // Why the local-network announcement of the running listener cannot be made, while it cannot;
    // none while it is made, being made, or not wanted.
    const std::optional<QString>& announcementProblem() const { return m_announcementProblem; }

    // Waits until every received file handed over so far is imported (tests, shutdown).
    void waitForImports();
    // The received files that could not be stored yet and wait in the incoming folder to be tried again.
    const ReceivedFileRetry& waitingFiles() const { return *m_retry; }
    ReceivedFileRetry& waitingFiles() { return *m_retry; }

signals:
    // Emitted on the GUI thread.
    void associationStarted(const QString& associationId);
    void associationEnded(const QString& associationId);
    // The listener stopped: no association receives any more.
    void allAssociationsEnded();
    // A file arrived completely, before its import.
    void fileReceived();
    // Imports changed the local store: counters and the transfer chart are out of date.
    void recordsChanged();
    // The received files waiting to be stored, or why they wait, changed (waitingFiles()).
    void waitingFilesChanged();

private:
    struct Runs;
    void publishBonjourService(const DCMListenerSettings& settings, quint16 port);
    void unpublishBonjourService();
    void handleStartFailure(qint64 port, qint32 result);

    std::shared_ptr<Runs> m_runs;   // shared with the listener's callbacks and the import threads
    std::unique_ptr<ReceivedFileRetry> m_retry;
    NotificationCenter& m_notifications;
    Settings& m_settings;
    QPointer<DCMNetServiceDelegate> m_announcer;
    QString m_bindAddress;
    std::unique_ptr<DCMTKStoreSCP> m_storeListener;
    std::optional<QString> m_announcementProblem;
};
