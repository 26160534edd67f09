#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The signed-in cloud user's credentials, kept in the system keyring as JSON under item names chosen
// by the running application, and the base URL of the cloud service.
class NetworkSettings {
public:
    NetworkSettings() = delete;

    // The bearer token exactly as the server issued it; none when none is stored or it cannot be read.
    static std::optional<QString> token();
    // Stores the token (none stores the JSON null). Throws BrvKeychainError when the keyring refuses.
    static void setToken(const std::optional<QString>& token);

    static std::optional<qint64> userId();
    static void setUserId(std::optional<qint64> userId);   // throws BrvKeychainError

    // Item names of the running application.
    static QString tokenKey();
    static QString userIdKey();

    // Formed once per process from the bundle's "BRIVEL_URL", else the built-in staging address.
    // A value that is no valid http(s) URL gives an invalid URL, to which no request is sent.
    static QUrl baseUrl();
    static QUrl builtInBaseUrl();

    // The stored JSON forms: a token as a string literal with "/" written "\/", a user id as a number,
    // none as null. Reading gives none for anything else.
    static QByteArray encodeToken(const std::optional<QString>& token);
    static std::optional<QString> decodeToken(const QByteArray& stored);
    static QByteArray encodeUserId(std::optional<qint64> userId);
    static std::optional<qint64> decodeUserId(const QByteArray& stored);
};
