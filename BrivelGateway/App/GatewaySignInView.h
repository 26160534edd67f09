#pragma once

#include "BrivelGateway/App/GatewaySignInViewModel.h"

#include <QDialog>

#include <functional>

class ActivityIndicator;
class BrivelAuthViewModel;
class GatewayPrompts;
class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in sheet: a window-modal dialog with the e-mail and password fields, the error line, the
// progress indicator and the "Sign In Successful" alert, bound to a GatewaySignInViewModel. It closes
// when the shared prompts stop asking for it; dismissing it clears that flag.
class GatewaySignInView : public QDialog {
    Q_OBJECT
public:
    static constexpr int contentWidth = 360;

    GatewaySignInView(BrivelAuthViewModel& auth, GatewayPrompts& prompts, QWidget* parent = nullptr);

    GatewaySignInViewModel& model() { return m_model; }

    // Puts a new sheet over the window of the given widget, deleted when it closes.
    static std::function<void(QWidget& over)> presenter(BrivelAuthViewModel& auth, GatewayPrompts& prompts);

public slots:
    // Escape or the window's close button: the sheet is dismissed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showSuccessAlert();

    GatewaySignInViewModel m_model;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_error = nullptr;
    ActivityIndicator* m_progress = nullptr;
    QPushButton* m_signIn = nullptr;
    bool m_isAlertUp = false;
};
