/*
 * Derives everything the listener card shows from two sources: a DimseListenerViewModel it creates
 * as its own child, and the listener activity shared through the app state. Both sources' changed
 * signals are forwarded as this object's single changed signal, so any getter may return a new
 * value after any change. Receiving takes precedence over running for the state word, while the
 * colour and the button's look depend on isListening alone.
 */
#include "BrivelGateway/Dashboard/ListenerCardViewModel.h"

#include "BrivelGateway/App/DimseListenerViewModel.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"

ListenerCardViewModel::ListenerCardViewModel(const DashboardServices& services, QObject* parent)
    : QObject(parent),
      m_activity(*services.state.listener()),
      m_listener(new DimseListenerViewModel(services.store, services.settings, services.notifications, this))
{
    connect(m_listener, &DimseListenerViewModel::changed, this, &ListenerCardViewModel::changed);
    connect(&m_activity, &ListenerActivity::changed, this, &ListenerCardViewModel::changed);
}

ListenerCardViewModel::~ListenerCardViewModel() = default;

QString ListenerCardViewModel::stateText(bool isReceivingNow, bool isListening)
{
    if (isReceivingNow)
        return receivingText;
    // Receiving wins even when isListening is false, so (true, false) gives "RECEIVING".
    return isListening ? runningText : stoppedText;
}

QString ListenerCardViewModel::portText(qint64 port)
{
    return QString::number(port);
}

bool ListenerCardViewModel::isListening() const
{
    return m_listener->isListening();
}

QString ListenerCardViewModel::stateText() const
{
    return stateText(m_activity.isReceivingNow(), isListening());
}

QColor ListenerCardViewModel::stateColor() const
{
    // While receiving, the state word still shows green, because only isListening chooses the
    // colour.
    return isListening() ? GatewayColors::green() : GatewayColors::red();
}

QString ListenerCardViewModel::aeTitle() const
{
    return m_listener->settings().aeTitle;
}

QString ListenerCardViewModel::portText() const
{
    // While it runs, the port it was given: the saved one, unless that asked the system to choose.
    return portText(m_listener->port());
}

QString ListenerCardViewModel::actionTitle() const
{
    return isListening() ? stopTitle : startTitle;
}

QColor ListenerCardViewModel::actionFillFrom() const
{
    // These are the two ends of the button's gradient. Stop's red is more opaque than Start's
    // green: 0.80 to 0.60, against 0.72 to 0.52.
    return isListening() ? GatewayColors::withOpacity(GatewayColors::red(), 0.80)
                         : GatewayColors::withOpacity(GatewayColors::green(), 0.72);
}

QColor ListenerCardViewModel::actionFillTo() const
{
    return isListening() ? GatewayColors::withOpacity(GatewayColors::red(), 0.60)
                         : GatewayColors::withOpacity(GatewayColors::green(), 0.52);
}

void ListenerCardViewModel::pressAction()
{
    // isListening is read at the moment of the press: true asks toggleListener(false), false asks
    // toggleListener(true).
    m_listener->toggleListener(!isListening());
}
