/*
 * Runs the account step's sign-in and sign-out against the shared auth view model and keeps the
 * step's message and its error flag. Both coroutines clear the message, emit changed() and only
 * then await the auth model. After the await they touch members only if a QPointer taken before it
 * shows the step still exists; the message is then set from the outcome.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupAccountStep.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/GatewaySignInCredentials.h"

#include <QPointer>

GatewaySetupAccountStep::GatewaySetupAccountStep(BrivelAuthViewModel& auth, QObject* parent)
    : QObject(parent), m_auth(auth)
{
}

void GatewaySetupAccountStep::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    emit changed();
}

void GatewaySetupAccountStep::setMessageIsError(bool isError)
{
    m_messageIsError = isError;
    emit changed();
}

QCoro::Task<GatewaySetupAccountStep::SignInOutcome> GatewaySetupAccountStep::signIn(QString email, QString password)
{
    // A missing email or password returns notTried without ever calling the auth model.
    const std::optional<GatewaySignInCredentials> credentials = GatewaySignInCredentials::fromFields(email, password);
    if (!credentials) {
        m_message = signInInputMissingMessage;
        m_messageIsError = true;
        emit changed();
        co_return SignInOutcome::notTried;
    }
    m_message.reset();
    m_messageIsError = false;
    // The auth model's earlier error is cleared before the attempt, so a failure read afterwards
    // belongs to this attempt and not to an older one.
    m_auth.clearLastAuthError();
    emit changed();
    QPointer<GatewaySetupAccountStep> self(this);
    const bool signedIn = co_await m_auth.signIn(credentials->email, credentials->password);
    const SignInOutcome outcome = signedIn ? SignInOutcome::signedIn : SignInOutcome::failed;
    // The outcome is still returned when the step went away during the await, but no member is
    // touched then.
    if (!self)
        co_return outcome;
    if (signedIn) {
        m_message.reset();
        m_messageIsError = false;
    } else {
        // A failure that left no auth error falls back to signInFailedMessage.
        m_message = m_auth.lastAuthError().value_or(signInFailedMessage);
        m_messageIsError = true;
    }
    co_return outcome;
}

QCoro::Task<> GatewaySetupAccountStep::signOut(bool afterCheck)
{
    m_message.reset();
    m_messageIsError = false;
    emit changed();
    QPointer<GatewaySetupAccountStep> self(this);
    if (afterCheck)
        co_await m_auth.signOutWhenIdle();
    else
        co_await m_auth.signOut();
    if (!self)
        co_return;
    // An empty error string counts as no error, so the message stays cleared.
    if (const std::optional<QString>& error = m_auth.lastAuthError(); error && !error->isEmpty()) {
        m_message = *error;
        m_messageIsError = true;
    }
}
