#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class BrivelAuthViewModel;
class GatewayPrompts;

// The sign-in sheet: the e-mail and password typed into it, the shared sign-in model's progress and
// last failure, and the alert that confirms a sign-in. The sheet is up while the shared prompts ask for
// it and closes itself by clearing that. Lives on the GUI thread; a sign-in under way when the sheet
// goes carries on in the shared model, and nothing is resumed into a model that is gone.
class GatewaySignInViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    // Empty while there is no failure to show.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool showSuccessAlert READ showSuccessAlert NOTIFY changed)
    Q_PROPERTY(QString successMessage READ successMessage NOTIFY changed)
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY changed)

public:
    inline static const QString title = QStringLiteral("Sign In");
    inline static const QString emailPlaceholder = QStringLiteral("Email");
    inline static const QString passwordPlaceholder = QStringLiteral("Password");
    inline static const QString cancelTitle = QStringLiteral("Cancel");
    inline static const QString signInTitle = QStringLiteral("Sign in");
    inline static const QString successTitle = QStringLiteral("Sign In Successful");
    inline static const QString continueTitle = QStringLiteral("Continue");

    GatewaySignInViewModel(BrivelAuthViewModel& auth, GatewayPrompts& prompts, QObject* parent = nullptr);

    const QString& email() const { return m_email; }
    // An edit of either field clears the error line.
    void setEmail(const QString& email);
    const QString& password() const { return m_password; }
    void setPassword(const QString& password);
    // An e-mail that is not blank and a password that is not empty, while no sign-in runs.
    bool canSignIn() const;
    bool isChecking() const;
    QString errorText() const;
    bool showSuccessAlert() const { return m_showSuccessAlert; }
    const QString& successMessage() const { return m_successMessage; }
    bool isPresented() const;

    // The sheet is shown: a failure left from an earlier attempt is not shown.
    void appeared();
    // Signs in with the e-mail trimmed and the password as typed; does nothing while either is
    // missing. A success raises the alert; a failure leaves its text in the error line.
    QCoro::Task<> submitSignIn();
    // "Cancel", or the sheet dismissed otherwise: the sheet goes.
    Q_INVOKABLE void cancel();
    // "Continue" on the alert: the sheet goes.
    Q_INVOKABLE void confirmSuccess();

    // "You are now signed in as <label>." or, without a label, "You are now signed in.".
    static QString successMessage(const std::optional<QString>& signedInLabel);

signals:
    void changed();

private:
    BrivelAuthViewModel& m_auth;
    GatewayPrompts& m_prompts;
    QString m_email;
    QString m_password;
    bool m_showSuccessAlert = false;
    QString m_successMessage;
};
