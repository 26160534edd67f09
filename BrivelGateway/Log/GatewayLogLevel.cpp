/*
 * Maps each severity to the raw text the log writes, which is its case name.
 */
#include "BrivelGateway/Log/GatewayLogLevel.h"

const char* GatewayLogLevel::rawText(Value value)
{
    switch (value) {
    case debug:
        return "debug";
    case info:
        return "info";
    case warning:
        return "warning";
    case error:
        return "error";
    }
    return "";
}
