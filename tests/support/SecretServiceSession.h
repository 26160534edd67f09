#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

#include <memory>
#include <optional>

// A private Secret Service for a test process: its own D-Bus session bus (dbus-daemon) that starts
// gnome-keyring-daemon, unlocked, on first use, both with HOME and XDG folders under home. The
// process's DBUS_SESSION_BUS_ADDRESS points at it while the session lives; both daemons are stopped
// by their ids afterwards. The keyring clients of a process bind to the bus on first use, so one
// session serves a whole test process.
class SecretServiceSession {
public:
    explicit SecretServiceSession(QString home);
    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    QString busAddress() const { return m_address; }

    // secret-tool, from outside the process under test.
    std::optional<QByteArray> lookup(const QMap<QString, QString>& attributes) const;
    bool store(const QMap<QString, QString>& attributes, const QByteArray& secret) const;

    // The keyring daemon's process, as the bus knows it; none before a client started it.
    std::optional<qint64> keyringProcessId() const;

private:
    QProcessEnvironment environment() const;
    QByteArray secretTool(const QStringList& arguments, const QByteArray& input, bool* ok) const;
    void stopKeyring();

    QString m_home;
    QString m_address;
    std::unique_ptr<QProcess> m_bus;
    std::optional<QByteArray> m_savedAddress;
    std::shared_ptr<class SharedBusConnection> m_sharedConnection;
};
