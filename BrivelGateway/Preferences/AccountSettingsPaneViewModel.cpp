#include "BrivelGateway/Preferences/AccountSettingsPaneViewModel.h"

#include <QPointer>

AccountSettingsPaneViewModel::AccountSettingsPaneViewModel(BrivelAuthViewModel& auth, QObject* parent)
    : QObject(parent), m_auth(auth), m_account(auth)
{
    connect(&m_auth, &BrivelAuthViewModel::changed, this, [this] {
        // Only a new state (a new display name included) loads or clears the profile.
        if (!m_hasShownState || m_auth.state() != m_shownState) {
            QCoro::Task<> following = stateChanged();   // goes on when dropped here
        }
        emit changed();
    });
    connect(&m_account, &GatewayAccountSettingsViewModel::changed, this, &AccountSettingsPaneViewModel::changed);
}

void AccountSettingsPaneViewModel::setSignInEmail(const QString& text)
{
    if (m_signInEmail == text)
        return;
    m_signInEmail = text;
    m_auth.clearLastAuthError();
    emit changed();
}

void AccountSettingsPaneViewModel::setSignInPassword(const QString& text)
{
    if (m_signInPassword == text)
        return;
    m_signInPassword = text;
    m_auth.clearLastAuthError();
    emit changed();
}

bool AccountSettingsPaneViewModel::canSignIn() const
{
    return !m_signInEmail.trimmed().isEmpty() && !m_signInPassword.isEmpty() && !m_auth.isChecking();
}

QString AccountSettingsPaneViewModel::subtitle() const
{
    return m_auth.isSignedIn() ? signedInSubtitle : signedOutSubtitle;
}

QString AccountSettingsPaneViewModel::sessionLine() const
{
    if (!m_auth.isSignedIn())
        return {};
    const QString name = m_auth.displayName();
    if (name.isEmpty())
        return QStringLiteral("Signed in with an active session.");
    return QStringLiteral("Signed in as ") + name;
}

QCoro::Task<> AccountSettingsPaneViewModel::stateChanged()
{
    m_shownState = m_auth.state();
    m_hasShownState = true;
    if (!m_shownState.signedIn) {
        m_account.clear();
        co_return;
    }
    co_await m_account.load(false);
}

QCoro::Task<> AccountSettingsPaneViewModel::signIn()
{
    const QString email = m_signInEmail.trimmed();
    if (email.isEmpty() || m_signInPassword.isEmpty())
        co_return;
    m_auth.clearLastAuthError();
    QPointer self(this);
    const bool signedIn = co_await m_auth.signIn(email, m_signInPassword);
    if (!self || !signedIn)
        co_return;
    m_signInPassword.clear();
    emit changed();
}

QCoro::Task<> AccountSettingsPaneViewModel::signOut()
{
    co_await m_auth.signOut();
}

void AccountSettingsPaneViewModel::passwordChangeStarted()
{
    m_account.setSuccessMessage(std::nullopt);
    m_account.setErrorMessage(std::nullopt);
}

void AccountSettingsPaneViewModel::passwordChanged()
{
    m_account.setErrorMessage(std::nullopt);
    m_account.setSuccessMessage(passwordUpdatedMessage);
}
