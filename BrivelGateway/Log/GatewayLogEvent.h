#pragma once

#include "BrivelGateway/Log/GatewayLogAction.h"
#include "BrivelGateway/Log/GatewayLogCategory.h"
#include "BrivelGateway/Log/GatewayLogError.h"
#include "BrivelGateway/Log/GatewayLogLevel.h"
#include "BrivelGateway/Log/GatewayLogOutcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// One step of receiving, importing, uploading, cleaning up, browsing the cloud or updating, as the
// transfer log records it. Paths, association identifiers and error texts only ever enter as hashes.
struct GatewayLogEvent {
    QString eventId = {};                                    // newEventId()
    QDateTime timestamp = {};                                // UTC; whole seconds are what the log keeps
    GatewayLogLevel level = GatewayLogLevel::info;
    GatewayLogCategory category = GatewayLogCategory::listener;
    GatewayLogAction action = GatewayLogAction::listenerStartRequested;
    GatewayLogOutcome outcome = GatewayLogOutcome::started;
    std::optional<QString> correlationId = std::nullopt;     // the run or operation the event belongs to
    std::optional<QString> assocHash = std::nullopt;         // GatewayLogger::sha256Hex of the association id
    std::optional<QString> fileHash = std::nullopt;          // GatewayLogger::fileHash of the file's path
    std::optional<qint64> fileSizeBytes = std::nullopt;
    std::optional<qint64> attempt = std::nullopt;
    std::optional<QMap<QString, QString>> details = std::nullopt;
    std::optional<GatewayLogError> error = std::nullopt;

    // A new random UUID in upper-case canonical form, 36 characters.
    static QString newEventId();

    // The event as one compact JSON object with sorted keys, absent fields left out, "/" written as
    // "\/", and the time as "yyyy-MM-ddTHH:mm:ssZ"; no line feed. Throws JsonEncodingError for an
    // invalid timestamp.
    QByteArray toJsonLine() const;
    // Reads such a line back; throws JsonDecodingError for a line that is not strict JSON (RFC 8259),
    // a missing or mistyped required key, a text outside a vocabulary, a time with fractional seconds
    // or in another form, or an integer that cannot be read exactly (past 2^53 in any form but plain
    // digits, or past 64 bits).
    static GatewayLogEvent fromJsonLine(const QByteArray& line);
    // The same for a line already parsed into an object, whose numbers are past checking.
    static GatewayLogEvent fromJsonObject(const QJsonObject& json);

    bool operator==(const GatewayLogEvent&) const = default;
};
