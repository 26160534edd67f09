/*
 * Implements the sign-in sheet's model as a thin layer over the shared sign-in model and the
 * shared prompts. Field edits and the sheet's appearance clear the shared error, the readers pass
 * straight through to the shared state, and submitSignIn awaits the shared sign-in before raising
 * the success alert. Every change, whether its own or the shared models', reaches the view through
 * one changed signal.
 */
#include "BrivelGateway/App/GatewaySignInViewModel.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/App/GatewaySignInCredentials.h"

#include <QPointer>

GatewaySignInViewModel::GatewaySignInViewModel(BrivelAuthViewModel& auth, GatewayPrompts& prompts, QObject* parent)
    : QObject(parent), m_auth(auth), m_prompts(prompts)
{
    // Forwarding both shared models' changes lets one signal refresh every property, including
    // isChecking, errorText and isPresented, which this class only reads through.
    connect(&m_auth, &BrivelAuthViewModel::changed, this, &GatewaySignInViewModel::changed);
    connect(&m_prompts, &GatewayPrompts::changed, this, &GatewaySignInViewModel::changed);
}

void GatewaySignInViewModel::setEmail(const QString& email)
{
    // Unchanged text returns early, so a view that echoes the value back neither clears the error
    // nor emits changed again.
    if (email == m_email)
        return;
    m_email = email;
    m_auth.clearLastAuthError();
    emit changed();
}

void GatewaySignInViewModel::setPassword(const QString& password)
{
    if (password == m_password)
        return;
    m_password = password;
    m_auth.clearLastAuthError();
    emit changed();
}

bool GatewaySignInViewModel::canSignIn() const
{
    return GatewaySignInCredentials::canSubmit(m_auth, m_email, m_password);
}

bool GatewaySignInViewModel::isChecking() const
{
    return m_auth.isChecking();
}

QString GatewaySignInViewModel::errorText() const
{
    return m_auth.lastAuthErrorText();
}

bool GatewaySignInViewModel::isPresented() const
{
    return m_prompts.showSignInSheet();
}

void GatewaySignInViewModel::appeared()
{
    m_auth.clearLastAuthError();
}

QCoro::Task<> GatewaySignInViewModel::submitSignIn()
{
    const auto credentials = GatewaySignInCredentials::fromFields(m_email, m_password);
    if (!credentials)
        co_return;
    // The guard is needed because the sheet, and this model with it, can be deleted while the
    // shared sign-in is awaited.
    QPointer<GatewaySignInViewModel> self(this);
    const bool signedIn = co_await m_auth.signIn(credentials->email, credentials->password);
    if (!self || !signedIn)
        co_return;   // a failure is in the shared model's error, which the sheet shows
    m_successMessage = successMessage(m_auth.signedInLabel());
    m_showSuccessAlert = true;
    emit changed();
}

void GatewaySignInViewModel::cancel()
{
    // Only the shared flag is cleared; the view closes when isPresented turns false through the
    // forwarded changed signal.
    m_prompts.setShowSignInSheet(false);
}

void GatewaySignInViewModel::confirmSuccess()
{
    m_showSuccessAlert = false;
    m_prompts.setShowSignInSheet(false);
    emit changed();
}

QString GatewaySignInViewModel::successMessage(const std::optional<QString>& signedInLabel)
{
    if (signedInLabel)
        return QStringLiteral("You are now signed in as %1.").arg(*signedInLabel);
    return QStringLiteral("You are now signed in.");
}
