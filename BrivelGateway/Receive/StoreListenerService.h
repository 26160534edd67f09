#pragma once

#include "BrivelGateway/GatewayError.h"
#include "BrivelGateway/Settings/DCMListenerSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DBServiceProtocol;
class DCMNetServiceDelegate;
class DCMTKStoreSCP;
class GatewayAppState;
class NotificationCenter;
class StoreLogEmitter;
class Settings;

// Runs the DICOM storage listener from the saved listener settings, announces it on the local
// network, and takes every received file into the local store. Lives on the GUI thread; the
// listener's callbacks and the imports run on worker threads.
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

    StoreListenerService(DBServiceProtocol& dbService, StoreLogEmitter& logEmitter, UploadRequest onImportSucceeded,
                         GatewayAppState* appState, NotificationCenter& notifications, Settings& settings,
                         DCMNetServiceDelegate* announcer, QObject* parent = nullptr);
    // Stops the listener and waits for the imports under way.
    ~StoreListenerService() override;

    void startListening();
    void stopListening();
    // Whether a listener object of a run exists (from the start until a stop or a failed start).
    bool isListening() const { return m_storeListener != nullptr; }

    // The folder received files are written to: the stored one, else the listener's default.
    std::optional<QString> resolveIncomingPath() const;

    // Waits until every received file handed over so far is imported (tests, shutdown).
    void waitForImports();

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

private:
    struct Runs;
    void publishBonjourService(const DCMListenerSettings& settings);
    void unpublishBonjourService();
    void handleStartFailure(qint64 port, const std::shared_ptr<DCMTKStoreSCP>& listener);

    std::shared_ptr<Runs> m_runs;   // shared with the listener's callbacks and the import threads
    NotificationCenter& m_notifications;
    Settings& m_settings;
    QPointer<DCMNetServiceDelegate> m_announcer;
    std::shared_ptr<DCMTKStoreSCP> m_storeListener;
};
