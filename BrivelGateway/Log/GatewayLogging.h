#pragma once

#include "BrivelGateway/Log/GatewayLogEvent.h"

// Where services hand their transfer-log events. GatewayLogger is the product's one writer; tests
// give services their own to see the events.
class GatewayLogging {
public:
    virtual ~GatewayLogging() = default;
    // Returns at once, from any thread.
    virtual void log(const GatewayLogEvent& event) = 0;
};
