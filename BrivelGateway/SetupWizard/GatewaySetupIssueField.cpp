/*
 * Maps each issue-field case to the raw text RawTextEnum uses for it.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupIssueField.h"

const char* GatewaySetupIssueField::rawText(Value value)
{
    switch (value) {
    case aeTitle:
        return "aeTitle";
    case port:
        return "port";
    case destinationFolder:
        return "destinationFolder";
    case autoDeleteValue:
        return "autoDeleteValue";
    case account:
        return "account";
    case summary:
        return "summary";
    }
    // Reached only for a value outside the enum, which gets an empty text.
    return "";
}
