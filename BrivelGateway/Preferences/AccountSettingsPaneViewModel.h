#pragma once

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/BrivelMDStoreLink.h"
#include "BrivelGateway/Preferences/GatewayAccountSettingsViewModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

// The account pane of the preferences: the sign-in fields of a signed-out user, the session line and
// the profile of a signed-in one, and the moments the profile loads or clears as the sign-in state
// changes. Lives on the GUI thread, as long as the pane is shown.
class AccountSettingsPaneViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString signInEmail READ signInEmail WRITE setSignInEmail NOTIFY changed)
    Q_PROPERTY(QString signInPassword READ signInPassword WRITE setSignInPassword NOTIFY changed)
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString sessionLine READ sessionLine NOTIFY changed)

public:
    inline static const QString title = QStringLiteral("Account");
    inline static const QString signedOutSubtitle =
        QStringLiteral("Sign in to connect Brivel Gateway with Brivel Cloud services.");
    inline static const QString signedInSubtitle =
        QStringLiteral("Manage your Brivel account profile and active session.");
    inline static const QString passwordUpdatedMessage = QStringLiteral("Password updated successfully.");
    // The sibling viewer's page, where an account is made.
    static QUrl brivelMDAppStoreURL() { return BrivelMDStoreLink::url(); }

    explicit AccountSettingsPaneViewModel(BrivelAuthViewModel& auth, QObject* parent = nullptr);

    BrivelAuthViewModel& auth() { return m_auth; }
    GatewayAccountSettingsViewModel& account() { return m_account; }

    const QString& signInEmail() const { return m_signInEmail; }
    // An edit of either field clears the last sign-in failure.
    void setSignInEmail(const QString& text);
    const QString& signInPassword() const { return m_signInPassword; }
    void setSignInPassword(const QString& text);
    // An e-mail that is not blank and a password that is not empty, while no sign-in runs.
    bool canSignIn() const;
    QString subtitle() const;
    // "Signed in as <name>", "Signed in with an active session." or, signed out, empty.
    QString sessionLine() const;

    // The pane came on screen or the sign-in state changed: a signed-out pane clears the profile,
    // a signed-in one loads it unless a load runs.
    QCoro::Task<> stateChanged();
    // Signs in with the e-mail trimmed and the password as typed; a success empties the password.
    QCoro::Task<> signIn();
    QCoro::Task<> signOut();
    // "Change Password…": both sentences go before the sheet opens.
    void passwordChangeStarted();
    // The sheet confirmed a change.
    void passwordChanged();

signals:
    void changed();

private:
    BrivelAuthViewModel& m_auth;
    GatewayAccountSettingsViewModel m_account;
    QString m_signInEmail;
    QString m_signInPassword;
    BrivelAuthViewModel::AuthState m_shownState;
    bool m_hasShownState = false;
};
