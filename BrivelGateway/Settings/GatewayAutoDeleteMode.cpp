#include "BrivelGateway/Settings/GatewayAutoDeleteMode.h"

const QList<GatewayAutoDeleteMode>& GatewayAutoDeleteMode::allCases()
{
    static const QList<GatewayAutoDeleteMode> cases{never, days, months};
    return cases;
}

const char* GatewayAutoDeleteMode::rawText(Value value)
{
    switch (value) {
    case never:
        return "never";
    case days:
        return "days";
    case months:
        return "months";
    }
    return "";
}
