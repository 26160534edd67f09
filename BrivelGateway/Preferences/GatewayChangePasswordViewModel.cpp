/*
 * Holds the three entries and the error, checks them locally, sends the change through the user
 * API and turns a failure into a sentence for the sheet. save drives submit and then sets the
 * alert, and dismissAlert tells the sheet whether that alert was a success. Each state change
 * emits changed, the one signal the sheet redraws from. Both coroutines use a QPointer to check
 * whether the model still exists after an await.
 */
#include "BrivelGateway/Preferences/GatewayChangePasswordViewModel.h"

#include "BrivelGateway/App/ErrorSentence.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/api/UserAPI/BrvPasswordChangeRequest.h"
#include "BrivelAPI/api/UserAPI/BrvUserAPI.h"

#include <QPointer>

// Two failures with different sentences get different ids, while every success shares one; for
// example, "failure:Current password is incorrect.".
QString GatewayChangePasswordViewModel::PasswordChangeAlert::id() const
{
    switch (kind) {
    case Kind::failure:
        return QStringLiteral("failure:") + message;
    case Kind::success:
        return QStringLiteral("success");
    }
    return {};
}

GatewayChangePasswordViewModel::GatewayChangePasswordViewModel(QObject* parent) : QObject(parent) {}

void GatewayChangePasswordViewModel::setEntry(QString& entry, const QString& text)
{
    // Equal text returns early, so writing back the same value neither clears the error nor
    // signals.
    if (entry == text)
        return;
    entry = text;
    m_errorMessage.reset();
    emit changed();
}

void GatewayChangePasswordViewModel::setCurrentPassword(const QString& text) { setEntry(m_currentPassword, text); }
void GatewayChangePasswordViewModel::setNewPassword(const QString& text) { setEntry(m_newPassword, text); }
void GatewayChangePasswordViewModel::setConfirmPassword(const QString& text) { setEntry(m_confirmPassword, text); }

bool GatewayChangePasswordViewModel::validate()
{
    // Rules are checked in order and stop at the first one broken. Only the current password is
    // trimmed. New and confirm are compared in NFC form, so an é typed as one character matches e
    // followed by a combining accent.
    std::optional<QString> broken;
    if (m_currentPassword.trimmed().isEmpty())
        broken = currentRequiredMessage;
    else if (m_newPassword.isEmpty())
        broken = newRequiredMessage;
    else if (m_confirmPassword.isEmpty())
        broken = confirmRequiredMessage;
    else if (m_newPassword.normalized(QString::NormalizationForm_C)
             != m_confirmPassword.normalized(QString::NormalizationForm_C))
        broken = mismatchMessage;
    if (!broken)
        return true;
    // A passing check sets nothing and emits nothing; submit has already cleared the error.
    m_errorMessage = broken;
    emit changed();
    return false;
}

QCoro::Task<bool> GatewayChangePasswordViewModel::submit()
{
    // A repeat call returns false without touching the error, which is how save tells a repeat
    // from a failure.
    if (m_isSaving)
        co_return false;
    // isSaving is raised before validation, so a failed validate emits while it is still true; the
    // next lines lower it and emit again.
    m_isSaving = true;
    m_errorMessage.reset();
    emit changed();
    if (!validate()) {
        m_isSaving = false;
        emit changed();
        co_return false;
    }

    // After the await the model may have been destroyed, and then none of its members may be
    // touched.
    QPointer self(this);
    std::optional<QString> failure;
    // A named record, not a temporary in the awaited call: the compiler destroys such temporaries twice.
    BrvPasswordChangeRequest request{m_currentPassword, m_newPassword, m_confirmPassword};
    // Any std::exception from the call becomes the error sentence; exceptions of other types
    // propagate.
    try {
        co_await BrvUserAPI::changePassword(std::move(request));
    } catch (const std::exception& error) {
        failure = message(error);
    }
    if (!self)
        co_return false;
    // On success failure is empty, so this also clears any earlier error.
    m_errorMessage = failure;
    m_isSaving = false;
    emit changed();
    co_return !failure;
}

QCoro::Task<> GatewayChangePasswordViewModel::save()
{
    QPointer self(this);
    // False with an error, whether from validation or from the cloud, raises a failure alert with
    // that sentence. False with no error comes only from a refused repeat and raises nothing.
    const bool changedPassword = co_await submit();
    if (!self)
        co_return;
    if (changedPassword)
        m_activeAlert = PasswordChangeAlert::success();
    else if (m_errorMessage)
        m_activeAlert = PasswordChangeAlert::failure(*m_errorMessage);
    else
        co_return;
    emit changed();
}

bool GatewayChangePasswordViewModel::dismissAlert()
{
    // The kind is read before the alert is cleared, because only a success tells the sheet to
    // report and close.
    const bool confirmed = m_activeAlert && m_activeAlert->kind == PasswordChangeAlert::Kind::success;
    m_activeAlert.reset();
    emit changed();
    return confirmed;
}

void GatewayChangePasswordViewModel::clearEntries()
{
    // Only the entries are cleared; the error and any alert stay.
    for (QString* entry : {&m_currentPassword, &m_newPassword, &m_confirmPassword})
        entry->clear();
    emit changed();
}

QString GatewayChangePasswordViewModel::message(const std::exception& error)
{
    // Three server error codes get their own sentences; any other server error or exception goes
    // through errorSentence with the fallback sentence.
    if (const auto* server = dynamic_cast<const BrvErrorResponse*>(&error)) {
        if (server->errorCode() == BrvErrorCodes::tokenHasExpired)
            return sessionExpiredMessage;
        if (server->errorCode() == BrvErrorCodes::passwordDoNotMatch)
            return mismatchMessage;
        if (server->errorCode() == BrvErrorCodes::incorrectPassword)
            return incorrectPasswordMessage;
    }
    return errorSentence(error, fallbackMessage);
}
