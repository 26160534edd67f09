/*
 * Checks the sign-in fields. fromFields trims only the e-mail and rejects either field when empty;
 * canSubmit adds that the auth model is not checking.
 */
#include "BrivelGateway/App/GatewaySignInCredentials.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"

std::optional<GatewaySignInCredentials> GatewaySignInCredentials::fromFields(const QString& email,
                                                                           const QString& password)
{
    GatewaySignInCredentials credentials{email.trimmed(), password};
    if (credentials.email.isEmpty() || credentials.password.isEmpty())
        return std::nullopt;
    return credentials;
}

bool GatewaySignInCredentials::canSubmit(const BrivelAuthViewModel& auth, const QString& email,
                                         const QString& password)
{
    return fromFields(email, password).has_value() && !auth.isChecking();
}
