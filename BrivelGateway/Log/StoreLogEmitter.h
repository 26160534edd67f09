#pragma once

#include "BrivelGateway/Log/GatewayLogAction.h"
#include "BrivelGateway/Log/GatewayLogCategory.h"
#include "BrivelGateway/Log/GatewayLogLevel.h"
#include "BrivelGateway/Log/GatewayLogOutcome.h"

#include <QMap>
#include <QString>

#include <exception>
#include <optional>

class GatewayLogging;

// What one transfer-log event of the receiving, import and upload pipeline says. Paths,
// association identifiers and errors are given in clear here and leave only as hashes.
struct StoreLogEntry {
    GatewayLogLevel level = GatewayLogLevel::info;
    GatewayLogCategory category = GatewayLogCategory::receive;
    GatewayLogAction action = GatewayLogAction::importAttempted;
    GatewayLogOutcome outcome = GatewayLogOutcome::started;
    std::optional<QString> correlationId = std::nullopt;
    std::optional<QString> associationId = std::nullopt;
    std::optional<QString> filePath = std::nullopt;
    std::optional<qint64> fileSizeBytes = std::nullopt;   // when set, written instead of filePath's size
    std::optional<qint64> attempt = std::nullopt;
    QMap<QString, QString> details = {};
    std::exception_ptr error = nullptr;
};

// The one writer of pipeline events, shared by the listener, the manual import and the uploads.
class StoreLogEmitter {
public:
    explicit StoreLogEmitter(GatewayLogging& logger) : m_logger(logger) {}

    // Fills in the event id, the time, the hashes, the file's size as it is now (unless the entry
    // gives one) and the redacted error, and hands the event to the logger, which returns at once.
    void emitEvent(const StoreLogEntry& entry);

    GatewayLogging& logger() const { return m_logger; }

private:
    GatewayLogging& m_logger;
};
