#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

// The password change sheet: the three entries, the check made before anything is sent, the call to
// the cloud, the sentence a failure becomes and the alert that follows a Save. Lives on the GUI thread.
// The entries are passwords: they are sent as typed, never logged, and cleared when the sheet closes.
class GatewayChangePasswordViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY changed)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // The alert a Save ends with.
    struct PasswordChangeAlert {
        enum class Kind { failure, success };
        Kind kind = Kind::failure;
        QString message;   // the failure's text

        static PasswordChangeAlert failure(QString message) { return {Kind::failure, std::move(message)}; }
        static PasswordChangeAlert success() { return {Kind::success, {}}; }
        // "failure:" and the message, or "success".
        QString id() const;
        bool operator==(const PasswordChangeAlert&) const = default;
    };

    inline static const QString title = QStringLiteral("Change Password");
    inline static const QString currentPasswordTitle = QStringLiteral("Current Password");
    inline static const QString newPasswordTitle = QStringLiteral("New Password");
    inline static const QString confirmPasswordTitle = QStringLiteral("Confirm New Password");
    inline static const QString savingText = QStringLiteral("Saving password…");
    inline static const QString cancelTitle = QStringLiteral("Cancel");
    inline static const QString saveTitle = QStringLiteral("Save");
    inline static const QString okTitle = QStringLiteral("OK");
    inline static const QString successAlertTitle = QStringLiteral("Password Updated");
    inline static const QString successAlertMessage = QStringLiteral("Your password has been changed successfully.");
    inline static const QString failureAlertTitle = QStringLiteral("Unable to Change Password");

    inline static const QString currentRequiredMessage = QStringLiteral("Current password is required.");
    inline static const QString newRequiredMessage = QStringLiteral("New password is required.");
    inline static const QString confirmRequiredMessage = QStringLiteral("Please confirm your new password.");
    inline static const QString mismatchMessage = QStringLiteral("New passwords do not match.");
    inline static const QString sessionExpiredMessage = QStringLiteral("Your session has expired. Please sign in again.");
    inline static const QString incorrectPasswordMessage = QStringLiteral("Current password is incorrect.");
    inline static const QString fallbackMessage = QStringLiteral("Failed to change password. Please try again.");

    explicit GatewayChangePasswordViewModel(QObject* parent = nullptr);

    const QString& currentPassword() const { return m_currentPassword; }
    const QString& newPassword() const { return m_newPassword; }
    const QString& confirmPassword() const { return m_confirmPassword; }
    // An edit of any entry clears the error.
    void setCurrentPassword(const QString& text);
    void setNewPassword(const QString& text);
    void setConfirmPassword(const QString& text);
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<PasswordChangeAlert>& activeAlert() const { return m_activeAlert; }

    // True when the entries may be sent; otherwise the first rule broken becomes the error.
    bool validate();
    // True when the cloud accepted the change; a failure leaves its sentence in the error. Does
    // nothing and returns false while a submission runs.
    QCoro::Task<bool> submit();
    // The Save button: submits, then raises the alert of the outcome (none when refused as a repeat).
    QCoro::Task<> save();
    // The alert's OK: true when it confirmed a change, after which the sheet reports it and closes.
    bool dismissAlert();
    // The sheet closes: nothing typed stays behind.
    void clearEntries();

    static QString message(const std::exception& error);

signals:
    void changed();

private:
    void setEntry(QString& entry, const QString& text);

    QString m_currentPassword;
    QString m_newPassword;
    QString m_confirmPassword;
    bool m_isSaving = false;
    std::optional<QString> m_errorMessage;
    std::optional<PasswordChangeAlert> m_activeAlert;
};
