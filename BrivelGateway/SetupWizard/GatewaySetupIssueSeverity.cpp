/*
 * Maps each severity case to its raw text; any other value gives an empty text.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupIssueSeverity.h"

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
