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

// A failure told in the system's own words (errno's, the system bus's) within the gateway's own
// sentence, such as a port already in use or an announcement the bus refused. It holds no patient
// data and no secret, so the transfer log keeps its text in clear.
class GatewaySystemError final : public GatewayError {
public:
    using GatewayError::GatewayError;
};
