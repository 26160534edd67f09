/*
 * Gives each fix-action case a raw text equal to the enumerator's own name, for RawTextEnum.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupIssueFixAction.h"

const char* GatewaySetupIssueFixAction::rawText(Value value)
{
    switch (value) {
    case suggestAvailablePort:
        return "suggestAvailablePort";
    case restoreRecommendedListenerDefaults:
        return "restoreRecommendedListenerDefaults";
    case restoreRecommendedAETitle:
        return "restoreRecommendedAETitle";
    case restoreRecommendedPort:
        return "restoreRecommendedPort";
    case restoreRecommendedLocalDefaults:
        return "restoreRecommendedLocalDefaults";
    case useDefaultFolder:
        return "useDefaultFolder";
    case rerunFolderProbe:
        return "rerunFolderProbe";
    case openListenerStep:
        return "openListenerStep";
    case openLocalFilesStep:
        return "openLocalFilesStep";
    case openAccountStep:
        return "openAccountStep";
    }
    // A value outside the enum, such as one cast from an out-of-range integer, falls through the
    // switch and gets an empty text.
    return "";
}
