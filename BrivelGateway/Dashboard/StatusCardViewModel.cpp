/*
 * Derives every text, colour and symbol of the status card from two sources: the shared sign-in
 * model's state and a cloud status model of the card's own. Both sources forward their changed
 * signal, so the card redraws on either. Static helpers hold the pure rules, and the instance
 * getters feed them the live state. The actions start coroutines that log their failures instead
 * of passing them on, and appear() queues each poll's start before awaiting a refresh.
 */
#include "BrivelGateway/Dashboard/StatusCardViewModel.h"

#include "BrivelGateway/App/BrivelCloudStatusViewModel.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"
#include "KorUtils/Log.h"

#include <QPointer>

StatusCardViewModel::StatusCardViewModel(const DashboardServices& services, QObject* parent)
    : StatusCardViewModel(services, Intervals{}, parent)
{
}

StatusCardViewModel::StatusCardViewModel(const DashboardServices& services, Intervals intervals, QObject* parent)
    : QObject(parent),
      m_auth(services.auth),
      m_prompts(*services.state.prompts()),
      m_intervals(intervals),
      m_cloudStatus(new BrivelCloudStatusViewModel({}, this))
{
    // Signal-to-signal connections re-emit changed directly, with no slot in between.
    connect(m_cloudStatus, &BrivelCloudStatusViewModel::changed, this, &StatusCardViewModel::changed);
    connect(&m_auth, &BrivelAuthViewModel::changed, this, &StatusCardViewModel::changed);
}

StatusCardViewModel::~StatusCardViewModel() = default;

bool StatusCardViewModel::isCloudReady(const BrivelAuthViewModel::AuthState& auth, bool isOnline)
{
    // Both conditions are needed: signed out while online gives false, and signed in while offline
    // also gives false.
    return auth.signedIn && isOnline;
}

QString StatusCardViewModel::accountStatusText(const BrivelAuthViewModel::AuthState& auth)
{
    if (!auth.signedIn)
        return notSignedInText;
    // A missing name is treated like an empty one, which gives "Signed in".
    const QString name = auth.displayName.value_or(QString());
    return name.isEmpty() ? signedInText : signedInAsText + name;
}

QString StatusCardViewModel::stateText(bool isSignedIn, bool isCloudReady)
{
    if (isCloudReady)
        return readyText;
    // For example, signed in but unreachable gives "UNREACHABLE", while signed out gives "SIGNED
    // OUT" whatever the reachability.
    return isSignedIn ? unreachableText : signedOutText;
}

bool StatusCardViewModel::isSignedIn() const
{
    return m_auth.state().signedIn;
}

bool StatusCardViewModel::isCloudReady() const
{
    return isCloudReady(m_auth.state(), m_cloudStatus->isOnline());
}

bool StatusCardViewModel::isChecking() const
{
    return m_cloudStatus->isChecking();
}

QString StatusCardViewModel::stateText() const
{
    return stateText(isSignedIn(), isCloudReady());
}

QColor StatusCardViewModel::stateColor() const
{
    return isCloudReady() ? GatewayColors::green() : GatewayColors::red();
}

QString StatusCardViewModel::accountSymbol() const
{
    return isSignedIn() ? GatewaySymbols::checkmarkCircleFill : GatewaySymbols::lockFill;
}

QColor StatusCardViewModel::accountSymbolColor() const
{
    return GatewayColors::white(isSignedIn() ? 0.92 : 0.70);
}

QString StatusCardViewModel::accountStatusText() const
{
    return accountStatusText(m_auth.state());
}

QString StatusCardViewModel::indicatorSymbol() const
{
    return isCloudReady() ? GatewaySymbols::checkmarkCircleFill : GatewaySymbols::exclamationmarkTriangleFill;
}

QColor StatusCardViewModel::indicatorColor() const
{
    return isCloudReady() ? GatewayColors::green() : GatewayColors::red();
}

QString StatusCardViewModel::statusLine() const
{
    return isSignedIn() ? m_cloudStatus->statusText() : signInRequiredText;
}

QString StatusCardViewModel::lastCheckedText() const
{
    return m_cloudStatus->lastCheckedTextOrEmpty();
}

QString StatusCardViewModel::actionTitle() const
{
    return isSignedIn() ? signOutTitle : signInTitle;
}

QColor StatusCardViewModel::actionFillFrom() const
{
    return isSignedIn() ? GatewayColors::withOpacity(GatewayColors::red(), 0.82)
                        : GatewayColors::withOpacity(GatewayColors::blue(), 0.80);
}

QColor StatusCardViewModel::actionFillTo() const
{
    return isSignedIn() ? GatewayColors::withOpacity(GatewayColors::red(), 0.62)
                        : GatewayColors::withOpacity(GatewayColors::blue(), 0.60);
}

QCoro::Task<> StatusCardViewModel::appear()
{
    // QPointer becomes null if this object is destroyed while the coroutine waits. It is checked
    // before m_intervals is read again.
    QPointer<StatusCardViewModel> self(this);

    // Each poll starts on the next turn of the event loop, so that the refresh awaited here is the
    // one that asks, and the poll's first round finds it under way and only schedules the next.
    BrivelCloudStatusViewModel* cloud = m_cloudStatus;
    const auto cloudInterval = m_intervals.cloudPoll;
    QMetaObject::invokeMethod(cloud, [cloud, cloudInterval] { cloud->startPolling(cloudInterval); }, Qt::QueuedConnection);
    co_await cloud->refresh();
    if (!self)
        co_return;

    BrivelAuthViewModel* auth = &m_auth;   // the application's: it outlives this object
    const auto signInInterval = m_intervals.signInPoll;
    // The sign-in poll starts on the same queued pattern as the cloud poll, behind the sign-in
    // refresh that is awaited below.
    QMetaObject::invokeMethod(auth, [auth, signInInterval] { auth->startPolling(signInInterval); }, Qt::QueuedConnection);
    try {
        // A failing sign-in refresh is logged here and ends appear() quietly.
        co_await auth->refresh(false);
    } catch (const std::exception& error) {
        Log::error(error);
    }
}

void StatusCardViewModel::refresh()
{
    // The returned task is dropped. It runs until its first wait, and then the event loop resumes
    // it.
    runRefresh();
}

QCoro::Task<> StatusCardViewModel::runRefresh()
{
    try {
        co_await m_cloudStatus->refresh();   // ends without touching the model when it is destroyed meanwhile
    } catch (const std::exception& error) {
        Log::error(error);
    }
}

void StatusCardViewModel::pressAction()
{
    // The action toggles: signing out while signed in, asking the shared prompts for the sign-in
    // sheet otherwise.
    if (isSignedIn())
        runSignOut();
    else
        m_prompts.setShowSignInSheet(true);
}

QCoro::Task<> StatusCardViewModel::runSignOut()
{
    // The reference lives in the coroutine frame and is taken before the wait.
    BrivelAuthViewModel& auth = m_auth;
    try {
        co_await auth.signOut();
    } catch (const std::exception& error) {
        Log::error(error);
    }
}
