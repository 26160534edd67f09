#pragma once

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/BrivelMDStoreLink.h"
#include "BrivelGateway/Preferences/GatewayAccountSettingsViewModel.h"
#include "BrivelGateway/Terms/BrivelCloudTermsFlow.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class NotificationCenter;

// The account pane of the preferences: the sign-in fields of a signed-out user, the session line and
// the profile of a signed-in one, the moments the profile loads or clears as the sign-in state
// changes, and the cloud's terms: checked by a terms flow of the pane's own when the pane comes on
// screen signed in, when the sign-in state changes and when the cloud asks for them, their failure or
// the notice after a refusal in the pane's terms line. Lives on the GUI thread, as long as the pane is
// shown.
class AccountSettingsPaneViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString signInEmail READ signInEmail WRITE setSignInEmail NOTIFY changed)
    Q_PROPERTY(QString signInPassword READ signInPassword WRITE setSignInPassword NOTIFY changed)
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString sessionLine READ sessionLine NOTIFY changed)
    Q_PROPERTY(QString brivelCloudTermsError READ brivelCloudTermsErrorText NOTIFY changed)   // empty: no line

public:
    inline static const QString title = QStringLiteral("Account");
    inline static const QString signedOutSubtitle =
        QStringLiteral("Sign in to connect Brivel Gateway with Brivel Cloud services.");
    inline static const QString signedInSubtitle =
        QStringLiteral("Manage your Brivel account profile and active session.");
    inline static const QString passwordUpdatedMessage = QStringLiteral("Password updated successfully.");
    // The sibling viewer's page, where an account is made.
    static QUrl brivelMDAppStoreURL() { return BrivelMDStoreLink::url(); }

    // Without a factory, the terms are checked over the cloud's terms endpoints for this gateway.
    AccountSettingsPaneViewModel(BrivelAuthViewModel& auth, NotificationCenter& notifications,
                                 const GatewayBrivelCloudTermsCoordinator::Factory& makeTermsCoordinator = {},
                                 QObject* parent = nullptr);

    BrivelAuthViewModel& auth() { return m_auth; }
    GatewayAccountSettingsViewModel& account() { return m_account; }
    BrivelCloudTermsFlow& terms() { return m_terms; }
    GatewayBrivelCloudTermsCoordinator& termsCoordinator() { return m_terms.coordinator(); }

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
    // The terms line: the failure of the last terms check, or the notice after a refusal.
    const std::optional<QString>& brivelCloudTermsError() const { return m_terms.message(); }
    QString brivelCloudTermsErrorText() const { return m_terms.messageText(); }

    // The pane came on screen or the sign-in state changed: a signed-out pane clears the profile and
    // the terms, a signed-in one loads the profile unless a load runs and then checks the terms. A
    // later change makes an earlier run's terms check moot.
    QCoro::Task<> stateChanged();
    // Signed in: asks the cloud whether its terms wait for acceptance (the sheet shows them if so) and
    // puts a failure in the terms line. Signed out: forgets the terms.
    QCoro::Task<> checkTerms();
    // Signs in with the e-mail trimmed and the password as typed; a success empties the password.
    QCoro::Task<> signIn();
    QCoro::Task<> signOut();
    // "Change Password…": both sentences go before the sheet opens.
    void passwordChangeStarted();
    // The sheet confirmed a change.
    void passwordChanged();
    // The terms sheet's outcomes: an acceptance clears the terms line; a refusal signs out and says
    // so in the terms line, which the sign-out's own reset leaves in place. The next sign-in clears it.
    void termsAccepted() { m_terms.accepted(); }
    QCoro::Task<> termsDeclined() { return m_terms.declined(); }

signals:
    void changed();

private:
    BrivelAuthViewModel& m_auth;
    GatewayAccountSettingsViewModel m_account;
    BrivelCloudTermsFlow m_terms;
    QString m_signInEmail;
    QString m_signInPassword;
    BrivelAuthViewModel::AuthState m_shownState;
    bool m_hasShownState = false;
    quint64 m_stateRun = 0;   // moved on by every run of stateChanged()
};
