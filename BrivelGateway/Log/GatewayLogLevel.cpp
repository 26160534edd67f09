#include "BrivelGateway/Log/GatewayLogLevel.h"

const QList<GatewayLogLevel>& GatewayLogLevel::allCases()
{
    static const QList<GatewayLogLevel> cases{debug, info, warning, error};
    return cases;
}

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
