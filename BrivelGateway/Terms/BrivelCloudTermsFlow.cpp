#include "BrivelGateway/Terms/BrivelCloudTermsFlow.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "KorUtils/Concurrency/OnGuiThread.h"

#include <QPointer>

BrivelCloudTermsFlow::BrivelCloudTermsFlow(BrivelAuthViewModel& auth, NotificationCenter& notifications,
                                           Options options, QObject* parent)
    : QObject(parent),
      m_auth(auth),
      m_coordinator(GatewayBrivelCloudTermsCoordinator::make(options.makeCoordinator)),
      m_acceptedMessage(std::move(options.acceptedMessage)),
      m_signOut(std::move(options.signOut))
{
    if (!m_signOut)
        m_signOut = [&auth] { return auth.signOutWhenIdle(); };
    connect(m_coordinator.get(), &GatewayBrivelCloudTermsCoordinator::changed, this, &BrivelCloudTermsFlow::changed);
    connect(&m_auth, &BrivelAuthViewModel::changed, this, &BrivelCloudTermsFlow::authChanged);
    const QPointer<BrivelCloudTermsFlow> self(this);
    notifications.addObserver(NotificationNames::brivelCloudTermsAccepted, this, [self](const QVariantMap&) {
        onGuiThread(self, [](BrivelCloudTermsFlow& flow) { flow.acceptedElsewhere(); });
    });
}

BrivelCloudTermsFlow::~BrivelCloudTermsFlow() = default;

QCoro::Task<> BrivelCloudTermsFlow::check()
{
    if (!m_auth.isSignedIn()) {
        m_coordinator->reset();
        if (!m_keepsDeclinedNotice)
            clearMessage();
        co_return;
    }
    QPointer self(this);
    const quint64 run = m_run;
    co_await m_coordinator->checkStatus();
    if (!self || run != m_run || !m_auth.isSignedIn())
        co_return;   // restarted or signed out meanwhile: the later run or the reset has spoken
    if (const std::optional<QString>& failure = m_coordinator->errorMessage())
        say(*failure, true);
    else
        clearMessage();
}

QCoro::Task<bool> BrivelCloudTermsFlow::checkBeforeMovingOn()
{
    // A check already running decides; moving on before it ends would skip terms it may find.
    if (m_coordinator->isLoading())
        co_return false;
    QPointer self(this);
    co_await m_coordinator->checkStatus();
    if (!self)
        co_return false;
    if (const std::optional<QString>& failure = m_coordinator->errorMessage()) {
        say(*failure, true);
        co_return false;
    }
    co_return !m_coordinator->showTerms();
}

void BrivelCloudTermsFlow::accepted()
{
    if (m_acceptedMessage)
        say(*m_acceptedMessage, false);
    else
        clearMessage();
}

QCoro::Task<> BrivelCloudTermsFlow::declined()
{
    QPointer self(this);
    co_await m_signOut();
    if (!self)
        co_return;
    m_keepsDeclinedNotice = true;
    say(GatewayBrivelCloudTermsCoordinator::declinedNotice, true);
}

void BrivelCloudTermsFlow::acceptedElsewhere()
{
    // The coordinator that took the acceptance shows nothing and asks nothing by the time it is posted.
    if (!m_coordinator->showTerms() && !m_coordinator->isLoading())
        return;
    // The terms shown here are answered, and a check under way asked before they were: both go.
    m_coordinator->reset();
}

void BrivelCloudTermsFlow::authChanged()
{
    if (m_keepsDeclinedNotice && m_auth.isSignedIn()) {   // signed in again: the refusal is behind the user
        m_keepsDeclinedNotice = false;
        clearMessage();
    }
}

void BrivelCloudTermsFlow::say(const QString& text, bool isError)
{
    m_message = text;
    m_messageIsError = isError;
    emit changed();
    emit said();
}

void BrivelCloudTermsFlow::clearMessage()
{
    if (!m_message)
        return;
    m_message.reset();
    m_messageIsError = false;
    emit changed();
}
