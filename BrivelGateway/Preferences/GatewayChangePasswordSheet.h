#pragma once

#include "BrivelGateway/Preferences/GatewayChangePasswordViewModel.h"

#include <QDialog>

#include <functional>

class ActivityIndicator;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The password change sheet: a window-modal dialog with the three masked entries, the error line, the
// saving row, Cancel and Save, and the alert that ends a Save. On the confirmed success it calls
// onSuccess once and closes; whatever way it closes, the entries are emptied. It cannot be closed
// while a change is being saved.
class GatewayChangePasswordSheet : public QDialog {
    Q_OBJECT
public:
    using PasswordChangeAlert = GatewayChangePasswordViewModel::PasswordChangeAlert;

    static constexpr QSize minimumContentSize{420, 250};
    static constexpr QSize idealContentSize{480, 280};

    explicit GatewayChangePasswordSheet(std::function<void()> onSuccess, QWidget* parent = nullptr);

    GatewayChangePasswordViewModel& model() { return m_model; }

public slots:
    void done(int result) override;
    // Escape and the window's close button wait while a change is in flight, so that its outcome
    // is always announced.
    void reject() override;

private:
    void refresh();
    void showAlert(const PasswordChangeAlert& alert);

    GatewayChangePasswordViewModel m_model;
    std::function<void()> m_onSuccess;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_savingRow = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    bool m_isAlertUp = false;
};
