#pragma once

#include "BrivelGateway/Preferences/AccountSettingsPaneViewModel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class ActivityIndicator;
class GatewayBrivelCloudTermsView;
class NotificationCenter;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The "Account" pane of the preferences: sign-in while signed out; the session, the password change
// and the profile while signed in; the pane's success, terms and error lines below; the terms sheet
// over the window while the pane's coordinator asks for the terms. Binds to an
// AccountSettingsPaneViewModel that it owns.
class AccountSettingsPane : public QWidget {
    Q_OBJECT
public:
    // Opens the store page; a test answers it.
    using UrlOpener = std::function<void(const QUrl&)>;

    AccountSettingsPane(BrivelAuthViewModel& auth, NotificationCenter& notifications, UrlOpener openUrl = {},
                        const GatewayBrivelCloudTermsCoordinator::Factory& makeTermsCoordinator = {},
                        QWidget* parent = nullptr);
    ~AccountSettingsPane() override;

    AccountSettingsPaneViewModel& model() { return m_model; }
    // The terms sheet while it is, or was last, presented; none before.
    GatewayBrivelCloudTermsView* termsSheet() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ProfileField {
        QLineEdit* edit = nullptr;
        const QString& (GatewayAccountSettingsViewModel::*read)() const = nullptr;
        QString label;   // also the placeholder while the field can be edited
    };

    QWidget* buildSignedOut();
    QWidget* buildSignedIn();
    QWidget* buildProfile();
    void refresh();
    void refreshWorkplaces();
    void openPasswordSheet();
    void termsChanged();

    AccountSettingsPaneViewModel m_model;
    UrlOpener m_openUrl;
    QLabel* m_subtitle = nullptr;
    QWidget* m_signedOut = nullptr;
    QWidget* m_signedIn = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_authError = nullptr;
    QPushButton* m_signIn = nullptr;
    ActivityIndicator* m_signInProgress = nullptr;
    QLabel* m_sessionLine = nullptr;
    QWidget* m_loadingRow = nullptr;
    QWidget* m_retryRow = nullptr;
    QWidget* m_profile = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    ActivityIndicator* m_saving = nullptr;
    QList<ProfileField> m_fields;
    QLabel* m_accountEmail = nullptr;
    QVBoxLayout* m_workplaceRows = nullptr;
    QLabel* m_success = nullptr;
    QLabel* m_termsError = nullptr;
    QLabel* m_error = nullptr;
    QPointer<GatewayBrivelCloudTermsView> m_termsSheet;
};
