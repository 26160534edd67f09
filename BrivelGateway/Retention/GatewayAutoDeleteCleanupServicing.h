#pragma once

#include <QString>

#include <optional>

// Asks for a retention clean-up; returns at once.
class GatewayAutoDeleteCleanupServicing {
public:
    virtual ~GatewayAutoDeleteCleanupServicing() = default;
    virtual void requestCleanup(QString reason, std::optional<QString> correlationId = std::nullopt) = 0;
};
