#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A D-Bus system bus and an Avahi daemon of the test's own. The process must already be inside its
// private network namespace (PrivateNetworkNamespace): the daemon announces only on a veth pair
// made there, never on the machine's networks. While the object lives, DBUS_SYSTEM_BUS_ADDRESS
// points at the private bus, so Avahi clients of the test talk to this daemon only.
class PrivateAvahi {
public:
    struct Service {
        QString name;
        QString type;
        QString domain;
        QString address;
        int port = 0;
        QMap<QString, QString> txt;
    };

    PrivateAvahi();
    ~PrivateAvahi();
    PrivateAvahi(const PrivateAvahi&) = delete;
    PrivateAvahi& operator=(const PrivateAvahi&) = delete;

    // The bus and the veth pair; false, with the reason, when they cannot be made.
    bool startBus(QString& error);
    // Returns once the daemon reports that it is up.
    bool startDaemon(QString& error);
    // Ends the daemon abruptly, as a crash would.
    void killDaemon();

    // What avahi-browse sees of this service type, resolved (one entry per interface).
    QList<Service> browse(const QString& type) const;

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_daemon;
    std::optional<QByteArray> m_savedBusAddress;
    bool m_busStarted = false;
};
