#include "BrivelGateway/SetupWizard/GatewaySetupIssueSeverity.h"

const QList<GatewaySetupIssueSeverity>& GatewaySetupIssueSeverity::allCases()
{
    static const QList<GatewaySetupIssueSeverity> cases{error, warning};
    return cases;
}

const char* GatewaySetupIssueSeverity::rawText(Value value)
{
    switch (value) {
    case error:
        return "error";
    case warning:
        return "warning";
    }
    return "";
}
