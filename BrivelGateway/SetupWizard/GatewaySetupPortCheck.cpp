#include "BrivelGateway/SetupWizard/GatewaySetupPortCheck.h"

#include "BrivelGateway/Receive/ListenerPortProbe.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QPointer>
#include <QThread>

GatewaySetupPortCheck::GatewaySetupPortCheck(StoreListenerService& listener, CurrentPort currentPort,
                                             std::chrono::milliseconds delay, PortBindCheck canBind, QObject* parent)
    : QObject(parent),
      m_listener(listener),
      m_currentPort(std::move(currentPort)),
      m_canBind(canBind ? std::move(canBind) : PortBindCheck(&ListenerPortProbe::canBind))
{
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
    m_delay.setSingleShot(true);
    m_delay.setInterval(delay);
    connect(&m_delay, &QTimer::timeout, this, &GatewaySetupPortCheck::startProbe);
}

GatewaySetupPortCheck::~GatewaySetupPortCheck()
{
    cancel();
}

GatewaySetupValidation::PortCheckState GatewaySetupPortCheck::state() const
{
    return {m_isChecking, m_checkedPort, m_checkedPortAvailable, m_rights};
}

bool GatewaySetupPortCheck::isAvailable(qint64 port) const
{
    // The listener that runs now holds the port it got; a restart with the new settings frees it.
    if (m_listener.isListening() && m_listener.boundPort() == port)
        return true;
    return m_canBind(port, m_listener.bindAddress());
}

void GatewaySetupPortCheck::clear()
{
    m_checkedPort.reset();
    m_checkedPortAvailable.reset();
}

void GatewaySetupPortCheck::cancel()
{
    m_delay.stop();
    ++m_generation;
}

void GatewaySetupPortCheck::checkNow(std::optional<qint64> port)
{
    if (!port) {
        // A probe under way finds the port changed and is dropped.
        clear();
        m_isChecking = false;
        return;
    }
    cancel();
    m_isChecking = false;
    m_checkedPort = port;
    m_checkedPortAvailable = isAvailable(*port);
}

bool GatewaySetupPortCheck::schedule(std::optional<qint64> port)
{
    cancel();
    if (!port) {
        m_isChecking = false;
        clear();
        return false;
    }
    m_isChecking = true;
    m_portToProbe = *port;
    m_delay.start();
    return true;
}

std::optional<qint64> GatewaySetupPortCheck::findAvailable(qint64 start)
{
    const std::optional<qint64> found =
        ListenerPortProbe::findAvailablePort(start, [this](qint64 port) { return isAvailable(port); });
    if (!found)
        return std::nullopt;
    cancel();   // the found port is checked: a probe of the old one must not leave the check running
    m_isChecking = false;
    m_checkedPort = found;
    m_checkedPortAvailable = true;
    return found;
}

void GatewaySetupPortCheck::startProbe()
{
    QCoro::Task<> probe = runProbe(m_portToProbe, m_generation);   // goes on when dropped here
}

QCoro::Task<> GatewaySetupPortCheck::runProbe(qint64 port, quint64 generation)
{
    QPointer<GatewaySetupPortCheck> self(this);
    // What the probe needs of the listener is read here, on the GUI thread, where the listener changes.
    bool available = m_listener.isListening() && m_listener.boundPort() == port;
    if (!available) {
        auto bind = [canBind = m_canBind, port, address = m_listener.bindAddress()] { return canBind(port, address); };
        try {
            available = co_await runOnWorker(m_pool, std::move(bind));
        } catch (const std::exception& error) {
            Log::error(error);
            available = false;
        }
    }
    if (!self || generation != m_generation || m_currentPort() != port)
        co_return;   // cancelled or edited meanwhile: a stale result changes nothing
    m_checkedPort = port;
    m_checkedPortAvailable = available;
    m_isChecking = false;
    emit finished();
}
