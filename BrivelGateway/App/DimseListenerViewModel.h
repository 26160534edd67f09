#pragma once

#include "BrivelGateway/Settings/DCMListenerSettings.h"

#include <QObject>
#include <QString>

class NotificationCenter;
class Settings;
class Store;

// The DIMSE listener as every view that shows or switches it sees it: the saved listener record,
// whether the listener runs, the folder it receives into and the address it is reached at. Follows
// the listener's state changes; switching it on while the first-time setup is not done only asks
// for the setup wizard. Each view makes its own. Lives on the GUI thread.
class DimseListenerViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isListening READ isListening NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString storagePath READ storagePath NOTIFY changed)
    Q_PROPERTY(QString endpointText READ endpointText NOTIFY changed)

public:
    explicit DimseListenerViewModel(QObject* parent = nullptr);   // with the application object's services
    DimseListenerViewModel(Store& store, Settings& settings, NotificationCenter& notifications,
                           QObject* parent = nullptr);
    ~DimseListenerViewModel() override;

    bool isListening() const { return m_isListening; }
    const DCMListenerSettings& settings() const { return m_settings; }
    const QString& storagePath() const { return m_storagePath; }
    // The port the listener is reached on: the one it got while it runs, else the saved one.
    qint64 port() const;
    // "Listening on Port <port>" or "Stopped".
    QString statusText() const;
    // "a.b.c.d:port", or "Unavailable" when this computer has no usable address.
    QString endpointText() const;

    void refresh();
    // On: starts the listener, or only posts "BrivelGateway.openSetupWizard" while setup is required.
    // Off: stops it, setup or not. Either way the wanted state is saved first.
    Q_INVOKABLE void toggleListener(bool enabled);

    // Where received files go when no folder is set: "Import" in the user's documents folder.
    static QString defaultStoragePath();

signals:
    void changed();

private:
    Store& m_store;
    Settings& m_gatewaySettings;
    NotificationCenter& m_notifications;
    bool m_isListening = false;
    DCMListenerSettings m_settings = DCMListenerSettings::defaults();
    QString m_storagePath;
    int m_observer = 0;
};
