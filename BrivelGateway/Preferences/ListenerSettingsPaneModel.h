#pragma once

#include "BrivelGateway/App/DimseListenerViewModel.h"
#include "BrivelGateway/Receive/ListenerPortRights.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class NotificationCenter;
class Settings;
class Store;

// The listener pane: the listener record and destination folder as the user edits them, held until
// Save, which checks them, stores them and restarts the running listener on them. The record's
// transfer syntax, security profile and peer verification are carried over as stored. Lives on the
// GUI thread.
class ListenerSettingsPaneModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString aeTitle READ aeTitle WRITE setAETitle NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(QString timeoutText READ timeoutText WRITE setTimeoutText NOTIFY changed)
    Q_PROPERTY(bool advertiseWithBonjour READ advertiseWithBonjour WRITE setAdvertiseWithBonjour NOTIFY changed)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString destinationFolderText READ destinationFolderText NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)   // empty: no line
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    inline static const QString title = QStringLiteral("Listener Settings");
    inline static const QString subtitle = QStringLiteral("Configure how Brivel Gateway receives local DICOM studies.");
    inline static const QString portInvalidMessage = QStringLiteral("Port must be a number between 1 and 65535.");
    inline static const QString timeoutInvalidMessage = QStringLiteral("Timeout must be a number between 1 and 600.");
    inline static const QString folderPanelTitle = QStringLiteral("Select Destination Folder");
    inline static const QString folderPanelPrompt = QStringLiteral("Choose");

    // The open panel for one folder, opening at the given one (none: the panel's own choice);
    // the chosen folder, or none when the user cancelled.
    using FolderChooser = std::function<std::optional<QString>(const std::optional<QString>& startAt)>;
    // Whether the listener could open a port (port, the listener's bind address), as the setup
    // wizard asks before it saves.
    using PortBindCheck = std::function<bool(qint64 port, const QString& bindAddress)>;
    struct PortCheck {
        PortBindCheck canBind;                          // none: the wizard's own probe
        std::optional<ListenerPortRights> rights;       // none: this process's
    };

    ListenerSettingsPaneModel(Store& store, Settings& settings, NotificationCenter& notifications,
                              FolderChooser chooseFolder, QObject* parent = nullptr);
    ListenerSettingsPaneModel(Store& store, Settings& settings, NotificationCenter& notifications,
                              FolderChooser chooseFolder, PortCheck portCheck, QObject* parent = nullptr);

    const QString& aeTitle() const { return m_aeTitle; }
    void setAETitle(const QString& aeTitle);
    const QString& portText() const { return m_portText; }
    void setPortText(const QString& portText);
    const QString& timeoutText() const { return m_timeoutText; }
    void setTimeoutText(const QString& timeoutText);
    bool advertiseWithBonjour() const { return m_advertiseWithBonjour; }
    void setAdvertiseWithBonjour(bool advertise);
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);
    const std::optional<QString>& destinationFolder() const { return m_destinationFolder; }
    // The chosen folder, else the default one.
    QString destinationFolderText() const;
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    // The stored port while it is not saved, not the typed one.
    QString statusText() const { return m_listener.statusText(); }
    DimseListenerViewModel& listener() { return m_listener; }

    // The first appearance loads the stored values; later ones keep the edits.
    void appeared();
    // Every field from the stored values again, with no message.
    Q_INVOKABLE void reload();
    // Checks the fields (AE title, then port, then timeout; the first failure is the message and
    // nothing is stored), stores them, and stops the listener, then starts it again when it is
    // switched on and setup is done. The old socket is closed before the new one is opened.
    // A listener about to start gets its port checked first: one it cannot open is refused with the
    // reason, and nothing changes. When the start fails even so, the stored values go back to the
    // old ones, the old listener runs again, the edits stay and the message says why.
    Q_INVOKABLE void save();
    Q_INVOKABLE void chooseDestinationFolder();
    // Back to the default folder, stored on Save.
    Q_INVOKABLE void resetDestinationFolder();

    // A number as typed: an optional sign and ASCII digits only, nothing around them.
    static std::optional<qint64> parseTyped(const QString& text);

signals:
    void changed();

private:
    template <typename T>
    void assign(T& field, const T& value);

    Store& m_store;
    Settings& m_settings;
    NotificationCenter& m_notifications;
    PortBindCheck m_canBind;
    ListenerPortRights m_portRights;
    FolderChooser m_chooseFolder;
    DimseListenerViewModel m_listener;
    QString m_aeTitle;
    QString m_portText;
    QString m_timeoutText;
    bool m_advertiseWithBonjour = true;
    bool m_isEnabled = true;
    std::optional<QString> m_destinationFolder;
    std::optional<QString> m_errorMessage;
    bool m_didLoad = false;
};
