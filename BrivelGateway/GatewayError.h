#pragma once

#include <QString>

#include <stdexcept>

// Root of everything the gateway's own code throws, so a caller can tell our failures from a
// library's. The text is the fixed user-facing one; detail from the system travels separately.
class GatewayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit GatewayError(const QString& message) : std::runtime_error(message.toStdString()) {}
};
