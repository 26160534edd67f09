#pragma once

#include "BrivelGateway/App/PollingSchedule.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

class NotificationCenter;
class Settings;

// The gateway's view of its cloud sign-in: whether it is signed in and under which name, from the
// stored credentials and the account's record; signs in and out, polls once a view asks for it, turns
// failures into short messages, and posts "BrivelGateway.authStateChanged" after every refresh. One
// instance serves every window. Lives on the GUI thread.
//
// A result that arrives after a sign-in, a sign-out or an expired session is dropped, so that one
// account's data never shows for the next. The coroutines check that the object still exists after
// each wait, so destroying it leaves nothing to resume into it.
class BrivelAuthViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(QString signedInLabel READ signedInLabelText NOTIFY changed)
    Q_PROPERTY(QString lastAuthError READ lastAuthErrorText NOTIFY changed)

public:
    struct AuthState {
        bool signedIn = false;
        std::optional<QString> displayName;   // only while signed in, and only when the account loaded

        static AuthState signedOut() { return {}; }
        static AuthState signedInAs(std::optional<QString> name) { return {true, std::move(name)}; }
        bool operator==(const AuthState&) const = default;
    };

    inline static const QString sessionExpiredMessage = QStringLiteral("Session expired. Please sign in again.");
    inline static const QString sessionUnverifiedMessage = QStringLiteral("Unable to verify account session.");
    inline static const QString accountNotLoadedMessage = QStringLiteral("Unable to load account details.");
    inline static const QString signInFailedMessage =
        QStringLiteral("Sign in failed. Please check your credentials and try again.");
    inline static const QString signOutFailedMessage = QStringLiteral("Sign out failed. Local session was cleared.");
    static constexpr std::chrono::milliseconds defaultPollInterval = std::chrono::seconds(60);

    explicit BrivelAuthViewModel(QObject* parent = nullptr);   // with Settings::shared() and NotificationCenter::shared()
    BrivelAuthViewModel(Settings& settings, NotificationCenter& notifications, QObject* parent = nullptr);
    ~BrivelAuthViewModel() override;

    // The application object's one instance; throws when there is none.
    static BrivelAuthViewModel& shared();

    const AuthState& state() const { return m_state; }
    bool isSignedIn() const { return m_state.signedIn; }
    QString displayName() const { return m_state.displayName.value_or(QString()); }
    bool isChecking() const { return m_isChecking; }
    const std::optional<QString>& signedInLabel() const { return m_signedInLabel; }
    QString signedInLabelText() const { return m_signedInLabel.value_or(QString()); }
    const std::optional<QString>& lastAuthError() const { return m_lastAuthError; }
    QString lastAuthErrorText() const { return m_lastAuthError.value_or(QString()); }
    // Views clear the last failure once it has been read (an edit, a sheet shown anew).
    void clearLastAuthError();
    bool refreshInFlight() const { return m_refreshesRunning > 0; }

    // Refreshes now and then every interval after the previous refresh ended, for as long as the
    // object lives; a second call changes nothing.
    void startPolling(std::chrono::milliseconds interval = defaultPollInterval);
    // A refresh that is not forced does nothing while another one runs.
    QCoro::Task<> refresh(bool force);
    // True when the cloud accepted the credentials; they are passed on as typed.
    QCoro::Task<bool> signIn(QString email, QString password);
    QCoro::Task<> signOut();
    // Signs out once the check under way, if any, has ended: a sign-out that must happen, such as the
    // one that follows a refusal of the cloud's terms, is not dropped because a refresh was running.
    QCoro::Task<> signOutWhenIdle();

public slots:
    // A forced refresh, for whoever learns that the cloud refused the stored credentials.
    void refreshNow();

signals:
    void changed();

private:
    struct AccountCheck;
    static QCoro::Task<AccountCheck> checkAccount();
    static QCoro::Task<> clearCredentials(std::optional<QString> onlyToken);
    void setChecking(bool checking);

    Settings& m_settings;
    NotificationCenter& m_notifications;
    AuthState m_state;
    bool m_isChecking = false;
    std::optional<QString> m_signedInLabel;
    std::optional<QString> m_lastAuthError;
    PollingSchedule m_polling;
    int m_refreshesRunning = 0;
    quint64 m_accountGeneration = 0;   // moves on whenever the stored credentials change hands
};
