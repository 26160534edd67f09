#pragma once

#include <QString>

#include <optional>

class BrivelAuthViewModel;

// What a sign-in form sends: the e-mail trimmed of white space and line breaks, the password exactly
// as typed. The one check behind every sign-in form's button and Return key.
struct GatewaySignInCredentials {
    QString email;
    QString password;

    // None while the trimmed e-mail or the password is empty: the form sends nothing then.
    static std::optional<GatewaySignInCredentials> fromFields(const QString& email, const QString& password);
    // The form's button: something to send, and no sign-in under way.
    static bool canSubmit(const BrivelAuthViewModel& auth, const QString& email, const QString& password);

    bool operator==(const GatewaySignInCredentials&) const = default;
};
