#pragma once

#include <QUrl>
#include <QWidget>

class ActivityIndicator;
class BrivelAuthViewModel;
class GatewaySetupWizardViewModel;
class QLabel;
class QLineEdit;
class QPushButton;

// The account page: the connection status, the sign-in form while signed out or the connected card
// while signed in, and the model's account message.
class GatewaySetupAccountPage : public QWidget {
    Q_OBJECT
public:
    // Without a tray its texts name the dashboard's menu, which carries the tray's actions there.
    GatewaySetupAccountPage(GatewaySetupWizardViewModel& model, BrivelAuthViewModel& auth, QUrl storeURL,
                            bool isTrayAvailable = true, QWidget* parent = nullptr);

    void refresh();
    // The line that the cloud's terms are being checked, in the connected card.
    void setCheckingTerms(bool checking);
    bool isCheckingTerms() const { return m_isCheckingTerms; }

    QLineEdit* emailField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* signInButton() const { return m_signIn; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* differentAccountButton() const { return m_differentAccount; }
    QLabel* statusPill() const { return m_status; }
    QLabel* messageLine() const { return m_message; }
    QLabel* accountName() const { return m_accountName; }
    QPushButton* storeLink() const { return m_storeLink; }
    QWidget* termsCheckLine() const { return m_termsCheck; }
    bool showsForm() const;

    // Where the gateway's own menu is: "the tray menu", or the dashboard's where the desktop shows no tray.
    static QString menuPlace(bool isTrayAvailable);
    // "You can sign in later from the tray menu or Preferences."
    static QString skipMessage(bool isTrayAvailable);
    inline static const QString termsCheckingText = QStringLiteral("Checking Brivel Cloud Terms & Conditions…");

private:
    GatewaySetupWizardViewModel& m_model;
    BrivelAuthViewModel& m_auth;
    QUrl m_storeURL;
    bool m_isTrayAvailable;
    QLabel* m_secure = nullptr;
    QLabel* m_status;
    QWidget* m_form;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QPushButton* m_signIn;
    QPushButton* m_skip;
    QPushButton* m_storeLink;
    ActivityIndicator* m_formSpinner;
    QWidget* m_connected;
    QLabel* m_accountName;
    QPushButton* m_differentAccount;
    ActivityIndicator* m_connectedSpinner;
    QWidget* m_termsCheck;
    bool m_isCheckingTerms = false;
    QLabel* m_message;
};
