/*
 * Keeps the gateway's sign-in state. It reads the stored token on the keyring's caller pool, asks
 * the cloud whether the session has expired, then loads the user for a label. refresh turns each
 * AccountCheck into the state, label and last error, emits changed and posts authStateChanged.
 * signIn and signOut move m_accountGeneration around their cloud calls and end with a forced
 * refresh, so a refresh begun under other credentials drops its result. m_isChecking keeps a
 * second sign-in or sign-out from starting while one runs.
 */
#include "BrivelGateway/App/BrivelAuthViewModel.h"

#include "BrivelGateway/App/ErrorSentence.h"
#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvKeychain.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/AuthenticationAPI/BrvAuthenticationAPI.h"
#include "BrivelAPI/api/UserAPI/BrvUserAPI.h"
#include "KorUtils/Bundle/BundleInfo.h"
#include "KorUtils/Concurrency/NextEmission.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QPointer>

namespace {

// Workplace first, then email, then the numeric id: id 42 with neither set gives "User #42".
QString accountLabel(const BrvUser& user)
{
    if (user.workplace)
        return *user.workplace;
    if (user.email)
        return *user.email;
    return QStringLiteral("User #") + QString::number(user.id);
}

} // namespace

// What one look at the stored credentials and the account found.
struct BrivelAuthViewModel::AccountCheck {
    std::optional<QString> token;          // none: signed out
    bool tokenExpired = false;             // the cloud says the session is over
    std::optional<QString> label;          // the account loaded
    std::optional<QString> message;        // what went wrong, to show
};

BrivelAuthViewModel::BrivelAuthViewModel(QObject* parent)
    : BrivelAuthViewModel(Settings::shared(), NotificationCenter::shared(), parent)
{
}

BrivelAuthViewModel::BrivelAuthViewModel(Settings& settings, NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_settings(settings), m_notifications(notifications)
{
}

BrivelAuthViewModel::~BrivelAuthViewModel() = default;

BrivelAuthViewModel& BrivelAuthViewModel::shared()
{
    return ApplicationMember<BrivelAuthViewModel>::get("BrivelAuthViewModel");
}

void BrivelAuthViewModel::startPolling(std::chrono::milliseconds interval)
{
    m_polling.start(interval, [this] { return refresh(false); });
}

void BrivelAuthViewModel::refreshNow()
{
    refresh(true);
}

QCoro::Task<> BrivelAuthViewModel::refresh(bool force)
{
    // Only polls pass force false and skip while any refresh runs. Forced refreshes always run, so
    // several can overlap, and each is judged by the generation it started under.
    if (m_refreshesRunning > 0 && !force)
        co_return;
    QPointer<BrivelAuthViewModel> self(this);
    ++m_refreshesRunning;
    // Taken before the wait; a sign-in, sign-out or expiry that moves m_accountGeneration
    // meanwhile makes the later comparison drop this result.
    quint64 generation = m_accountGeneration;
    const AccountCheck check = co_await checkAccount();
    if (!self)
        co_return;
    // Only a refresh whose generation is still current clears an expired token. It moves the
    // generation first, so other refreshes started under that session drop their results while
    // this one keeps its own.
    if (check.tokenExpired && generation == m_accountGeneration) {
        generation = ++m_accountGeneration;   // whatever else is under way belongs to the expired session
        co_await clearCredentials(check.token);
        if (!self)
            co_return;
    }
    --m_refreshesRunning;
    if (generation != m_accountGeneration)
        co_return;   // the credentials changed hands meanwhile: this result belongs to another account

    if (!check.token || check.tokenExpired) {
        m_state = AuthState::signedOut();
        m_signedInLabel.reset();
        // An expired session shows its message; a plain signed-out result keeps whatever error was
        // already set, such as a failed sign-out's.
        if (check.tokenExpired)
            m_lastAuthError = check.message;
    } else {
        m_signedInLabel = check.label;
        m_lastAuthError = check.message;
        m_state = AuthState::signedInAs(check.label);   // a stored token still counts as signed in
    }
    emit changed();
    m_notifications.post(NotificationNames::authStateChanged);
}

QCoro::Task<BrivelAuthViewModel::AccountCheck> BrivelAuthViewModel::checkAccount()
{
    AccountCheck check;
    // The keyring may take long to answer; the GUI thread goes on meanwhile.
    const auto readToken = [] { return NetworkSettings::token(); };
    check.token = co_await runOnWorker(BrvKeychain::shared().callerPool(), readToken);
    if (!check.token)
        co_return check;
    try {
        // Only an error response carrying tokenHasExpired ends the session. Any other failure, a
        // network one included, keeps the token and just sets the message, so a cloud outage does
        // not sign the user out.
        co_await BrvUserAPI::tokenExpiration();
    } catch (const BrvErrorResponse& error) {
        check.tokenExpired = error.errorCode() == BrvErrorCodes::tokenHasExpired;
        check.message = errorSentence(error, check.tokenExpired ? sessionExpiredMessage : sessionUnverifiedMessage);
    } catch (const std::exception& error) {
        check.message = errorSentence(error, sessionUnverifiedMessage);
    }
    if (check.tokenExpired)
        co_return check;
    // The user is loaded even after a failed verification; a successful load clears that message.
    try {
        const BrvUser user = co_await BrvUserAPI::getUser();
        check.label = accountLabel(user);
        check.message.reset();
    } catch (const std::exception& error) {
        check.message = errorSentence(error, accountNotLoadedMessage);
    }
    co_return check;
}

QCoro::Task<> BrivelAuthViewModel::clearCredentials(std::optional<QString> onlyToken)
{
    // On the keyring's caller thread, in order with the writes of a sign-in: a session stored since
    // the check is never cleared.
    auto clear = [onlyToken] {
        // Given a token, the stored one is cleared only while it still equals it; nullopt clears
        // unconditionally, as a failed sign-out needs. Token and user id always go together.
        if (onlyToken && NetworkSettings::token() != onlyToken)
            return;
        NetworkSettings::setToken(std::nullopt);
        NetworkSettings::setUserId(std::nullopt);
    };
    try {
        co_await runOnWorker(BrvKeychain::shared().callerPool(), std::move(clear));
    } catch (const std::exception& error) {
        Log::error(error);
    }
}

QCoro::Task<bool> BrivelAuthViewModel::signIn(QString email, QString password)
{
    if (m_isChecking)
        co_return false;
    QPointer<BrivelAuthViewModel> self(this);
    m_lastAuthError.reset();
    setChecking(true);
    ++m_accountGeneration;
    const QString clientVersion =
        BundleInfo::main().string(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("1.0.0"));
    const BrvLoginRequest request(email, password, m_settings.deviceId(), QStringLiteral("macOS"), std::nullopt,
                                  clientVersion);
    std::optional<QString> failure;
    try {
        co_await BrvAuthenticationAPI::login(request);
    } catch (const std::exception& error) {
        failure = errorSentence(error, signInFailedMessage);
    }
    // When the object is gone the outcome is still returned, but nothing on it is touched.
    if (!self)
        co_return !failure;
    ++m_accountGeneration;   // what was asked before the credentials were stored is dropped
    co_await refresh(true);
    if (!self)
        co_return !failure;
    if (failure)
        m_lastAuthError = failure;   // wins over whatever the refresh wrote
    setChecking(false);
    co_return !failure;
}

QCoro::Task<> BrivelAuthViewModel::signOut()
{
    if (m_isChecking)
        co_return;
    QPointer<BrivelAuthViewModel> self(this);
    setChecking(true);
    ++m_accountGeneration;
    std::optional<QString> failure;
    try {
        co_await BrvAuthenticationAPI::logout();
    } catch (const std::exception& error) {
        failure = errorSentence(error, signOutFailedMessage);
    }
    if (failure)
        co_await clearCredentials(std::nullopt);   // the cloud did not take it: the local session goes all the same
    if (!self)
        co_return;
    m_lastAuthError = failure;
    ++m_accountGeneration;
    co_await refresh(true);
    if (!self)
        co_return;
    setChecking(false);
}

QCoro::Task<> BrivelAuthViewModel::signOutWhenIdle()
{
    QPointer<BrivelAuthViewModel> self(this);
    // Waits one changed emission at a time and checks again, since changed also fires for other
    // reasons; stops once the object is gone.
    while (self && m_isChecking)
        co_await nextEmission(this, &BrivelAuthViewModel::changed);
    // Signs out only if still signed in once idle, so a session the finished check found expired
    // is not signed out twice.
    if (self && m_state.signedIn)
        co_await signOut();
}

void BrivelAuthViewModel::clearLastAuthError()
{
    if (!m_lastAuthError)
        return;
    m_lastAuthError.reset();
    emit changed();
}

void BrivelAuthViewModel::setChecking(bool checking)
{
    m_isChecking = checking;
    emit changed();
}

