/*
 * Binds the account pane to the shared auth model. It keeps the typed sign-in fields and derives
 * the subtitle and session line from auth. When the sign-in state changes, it loads or clears the
 * profile and then checks the cloud terms. The auth model's changed signal starts stateChanged()
 * only for a state other than the last one shown. The account model and terms flow forward their
 * own changes as this object's changed. Runs of stateChanged() are numbered, so a profile load
 * that finishes after a newer state change skips its terms check.
 */
#include "BrivelGateway/Preferences/AccountSettingsPaneViewModel.h"

#include "BrivelGateway/App/GatewaySignInCredentials.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "KorUtils/Concurrency/OnGuiThread.h"

#include <QPointer>

AccountSettingsPaneViewModel::AccountSettingsPaneViewModel(
    BrivelAuthViewModel& auth, NotificationCenter& notifications,
    const GatewayBrivelCloudTermsCoordinator::Factory& makeTermsCoordinator, QObject* parent)
    : QObject(parent),
      m_auth(auth),
      m_account(auth),
      m_terms(auth, notifications, BrivelCloudTermsFlow::Options{.makeCoordinator = makeTermsCoordinator})
{
    connect(&m_auth, &BrivelAuthViewModel::changed, this, [this] {
        // Only a new state (a new display name included) loads or clears the profile.
        if (!m_hasShownState || m_auth.state() != m_shownState) {
            // stateChanged() records m_shownState before its first await, so a second signal
            // carrying the same state no longer starts another run.
            QCoro::Task<> following = stateChanged();   // goes on when dropped here
        }
        // Emitted on every auth change, even an unchanged state, so canSignIn, subtitle and
        // sessionLine are read again.
        emit changed();
    });
    connect(&m_account, &GatewayAccountSettingsViewModel::changed, this, &AccountSettingsPaneViewModel::changed);
    connect(&m_terms, &BrivelCloudTermsFlow::changed, this, &AccountSettingsPaneViewModel::changed);
    // The observer holds a QPointer rather than this, and the GUI-thread hop is handed that guard.
    const QPointer<AccountSettingsPaneViewModel> self(this);
    notifications.addObserver(NotificationNames::brivelCloudTermsRequired, this, [self](const QVariantMap&) {
        onGuiThread(self, [](AccountSettingsPaneViewModel& pane) {
            QCoro::Task<> checking = pane.checkTerms();   // goes on when dropped here
        });
    });
}

void AccountSettingsPaneViewModel::setSignInEmail(const QString& text)
{
    // An unchanged write emits nothing and leaves the last sign-in failure in place.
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
    return GatewaySignInCredentials::canSubmit(m_auth, m_signInEmail, m_signInPassword);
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
    // A signed-in user with an empty display name gets the generic line.
    if (name.isEmpty())
        return QStringLiteral("Signed in with an active session.");
    return QStringLiteral("Signed in as ") + name;
}

QCoro::Task<> AccountSettingsPaneViewModel::stateChanged()
{
    // Recorded before any await, so the changed handler compares later states against this one.
    m_shownState = m_auth.state();
    m_hasShownState = true;
    // Example: change A starts run 1 and awaits the profile; change B starts run 2. When run 1's
    // load returns, 1 != 2, so run 1 stops before checking terms.
    const quint64 run = ++m_stateRun;
    if (!m_shownState.signedIn) {
        m_account.clear();
        co_await m_terms.check();   // signed out: forgets the terms at once
        co_return;
    }
    QPointer self(this);
    co_await m_account.load(false);
    // The pane may be destroyed during the load; self is checked before m_stateRun is read.
    if (!self || run != m_stateRun)
        co_return;   // the state changed meanwhile: the later run speaks
    co_await checkTerms();
}

QCoro::Task<> AccountSettingsPaneViewModel::checkTerms()
{
    return m_terms.check();
}

QCoro::Task<> AccountSettingsPaneViewModel::signIn()
{
    const auto credentials = GatewaySignInCredentials::fromFields(m_signInEmail, m_signInPassword);
    // Unusable fields make sign-in a no-op, with nothing emitted.
    if (!credentials)
        co_return;
    m_auth.clearLastAuthError();
    QPointer self(this);
    const bool signedIn = co_await m_auth.signIn(credentials->email, credentials->password);
    // On a failed sign-in the password stays in the field for correction.
    if (!self || !signedIn)
        co_return;
    m_signInPassword.clear();
    // The password was cleared directly rather than through its setter, so changed is emitted
    // here.
    emit changed();
}

QCoro::Task<> AccountSettingsPaneViewModel::signOut()
{
    // The fields are left alone; the resulting state change reaches the auth handler.
    co_await m_auth.signOut();
}

void AccountSettingsPaneViewModel::passwordChangeStarted()
{
    m_account.setSuccessMessage(std::nullopt);
    m_account.setErrorMessage(std::nullopt);
}

void AccountSettingsPaneViewModel::passwordChanged()
{
    // The error goes first, so a previous failure never stays beside the success message.
    m_account.setErrorMessage(std::nullopt);
    m_account.setSuccessMessage(passwordUpdatedMessage);
}
