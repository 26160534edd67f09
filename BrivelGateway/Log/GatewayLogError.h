#pragma once

#include <QJsonObject>
#include <QString>

#include <exception>

// The failure carried by a transfer-log event: where it comes from (domain and code) and a message.
// The message keeps in clear what cannot hold patient data or a secret: the fixed texts of the
// gateway's and the cloud client's errors, errno's words and the system's own answers. Anything else
// (a path, a server's message, a DICOM library's text) is only a hash.
struct GatewayLogError {
    QString domain = {};
    qint64 code = 0;
    QString message = {};

    // Domain and code of the error's type, and a message: its clear part, then, where a part of its
    // text may hold patient data or a secret, "redacted_message_hash=" with the SHA-256 of that text
    // ("unknown" when it is blank), joined by "; ". That text itself never leaves this function.
    static GatewayLogError redacting(const std::exception& error);
    // The same for what a catch (...) caught, including exceptions of no std::exception type.
    static GatewayLogError redacting(const std::exception_ptr& error);
    static GatewayLogError redacting(const QString& domain, qint64 code, const QString& description);

    QJsonObject toJson() const;
    static GatewayLogError fromJson(const QJsonObject& json);   // throws on a missing or mistyped key
    bool operator==(const GatewayLogError&) const = default;
};
