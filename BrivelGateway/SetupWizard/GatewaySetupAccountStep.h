#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class BrivelAuthViewModel;

// The wizard's account step: signing in with the typed email and password through the shared
// credentials check, signing out, and the message the step shows about either. Lives on the GUI
// thread; a sign-in or sign-out still running when it goes ends without touching it.
class GatewaySetupAccountStep : public QObject {
    Q_OBJECT
public:
    enum class SignInOutcome { notTried, signedIn, failed };

    inline static const QString signInInputMissingMessage = QStringLiteral("Enter both email and password to sign in.");
    inline static const QString signInFailedMessage = QStringLiteral("Sign in failed.");

    explicit GatewaySetupAccountStep(BrivelAuthViewModel& auth, QObject* parent = nullptr);

    const std::optional<QString>& message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }
    void setMessage(std::optional<QString> message);
    void setMessageIsError(bool isError);

    // Not tried while the email or password is missing (the message says so); otherwise the
    // cloud's answer, its error as the message.
    QCoro::Task<SignInOutcome> signIn(QString email, QString password);
    // With afterCheck, once a running sign-in check has ended instead of not at all; an error of the
    // sign-out becomes the message.
    QCoro::Task<> signOut(bool afterCheck);

signals:
    void changed();

private:
    BrivelAuthViewModel& m_auth;
    std::optional<QString> m_message;
    bool m_messageIsError = false;
};
