#pragma once

#include <QJsonObject>
#include <QString>

#include <exception>

// The failure carried by a transfer-log event: where it comes from (domain and code) and a message
// that, for every error caught in the gateway, is only a hash of the error's text.
struct GatewayLogError {
    QString domain = {};
    qint64 code = 0;
    QString message = {};

    // Domain and code of the error's type, and "redacted_message_hash=" with the SHA-256 of its text
    // ("unknown" when the text is blank). The text itself never leaves this function.
    static GatewayLogError redacting(const std::exception& error);
    // The same for what a catch (...) caught, including exceptions of no std::exception type.
    static GatewayLogError redacting(const std::exception_ptr& error);
    static GatewayLogError redacting(const QString& domain, qint64 code, const QString& description);

    QJsonObject toJson() const;
    static GatewayLogError fromJson(const QJsonObject& json);   // throws on a missing or mistyped key
    bool operator==(const GatewayLogError&) const = default;
};
