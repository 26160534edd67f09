#pragma once

#include "BrivelGateway/Receive/ListenerPortRights.h"
#include "BrivelGateway/SetupWizard/GatewaySetupValidation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class StoreListenerService;

// The wizard's check of the listener port: at once, or on a worker after a pause in the typing, with
// the gateway's own running listener on the port counting as free. A probe's answer is dropped when
// the port changed or the check was cancelled meanwhile. Lives on the GUI thread.
class GatewaySetupPortCheck : public QObject {
    Q_OBJECT
public:
    // Opens and closes a socket the way the listener would (port, the listener's bind address).
    using PortBindCheck = std::function<bool(qint64 port, const QString& bindAddress)>;
    // The port the draft names now, if any.
    using CurrentPort = std::function<std::optional<qint64>()>;

    // canBind none: ListenerPortProbe::canBind, called on the worker by the delayed probe.
    GatewaySetupPortCheck(StoreListenerService& listener, CurrentPort currentPort, std::chrono::milliseconds delay,
                          PortBindCheck canBind = {}, QObject* parent = nullptr);
    ~GatewaySetupPortCheck() override;

    bool isChecking() const { return m_isChecking; }
    const std::optional<qint64>& checkedPort() const { return m_checkedPort; }
    const std::optional<bool>& checkedPortAvailable() const { return m_checkedPortAvailable; }
    // Where the check stands, as the port rule reads it.
    GatewaySetupValidation::PortCheckState state() const;

    // The gateway's own running listener holds the port: free; otherwise whether it can be opened.
    bool isAvailable(qint64 port) const;
    // Checks the port now, on this thread; none forgets the last answer.
    void checkNow(std::optional<qint64> port);
    // Probes the port after the pause; none forgets the last answer. True when a probe is scheduled.
    bool schedule(std::optional<qint64> port);
    // The first available port from start on, taken as checked; none when there is none.
    std::optional<qint64> findAvailable(qint64 start);
    // Forgets the last answer.
    void clear();
    // Stops a scheduled or running probe: its answer is dropped.
    void cancel();

signals:
    // A delayed probe answered for the current port.
    void finished();

private:
    void startProbe();
    QCoro::Task<> runProbe(qint64 port, quint64 generation);

    StoreListenerService& m_listener;
    CurrentPort m_currentPort;
    PortBindCheck m_canBind;
    ListenerPortRights m_rights = ListenerPortRights::ofThisProcess();   // which ports this user may open
    bool m_isChecking = false;
    std::optional<qint64> m_checkedPort;
    std::optional<bool> m_checkedPortAvailable;   // set and cleared with m_checkedPort
    QTimer m_delay;                 // the pause after the last port edit
    qint64 m_portToProbe = 0;
    quint64 m_generation = 0;       // moves on with every cancel: an older probe's result is dropped
    QThreadPool m_pool;             // last: drained first
};
