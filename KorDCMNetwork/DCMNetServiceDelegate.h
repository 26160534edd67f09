#pragma once

#include "KorDCMNetwork/DCMNetService.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Announces one network service on the local network through the Avahi daemon, and keeps it
// announced: when the daemon is not there yet, or goes away and comes back (a restart), the
// announcement is made again once it is reachable; a name already taken on the network gets an
// alternative name. Avahi's event loop runs on a thread of its own.
//
// The signals are emitted on that thread: connect them with a context object of another thread
// (a queued connection), and never call back into the delegate from a directly connected slot.
class DCMNetServiceDelegate : public QObject {
    Q_OBJECT
public:
    enum class State {
        withdrawn,          // nothing to announce
        waitingForDaemon,   // the Avahi daemon (or the system bus) cannot be reached yet; retried
        registering,        // handed to the daemon, not yet confirmed on the network
        established,        // announced
        failed,             // the daemon refused the service (invalid name, type or port)
    };
    Q_ENUM(State)

    explicit DCMNetServiceDelegate(QObject* parent = nullptr);
    ~DCMNetServiceDelegate() override;

    // The delegate of the process; none when Avahi's event loop cannot run.
    static DCMNetServiceDelegate* sharedNetServiceDelegate();

    // Announces this service in place of the one before; none withdraws the announcement.
    void setPublisher(std::optional<DCMNetService> service);
    std::optional<DCMNetService> publisher() const;

    State state() const;
    // The name the service is announced under: its own, or an alternative after a name conflict.
    QString publishedName() const;

signals:
    void stateChanged(DCMNetServiceDelegate::State state);
    // Once for each time the announcement cannot be made (no daemon, a refused service), until it is made again.
    void warning(QString message);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
