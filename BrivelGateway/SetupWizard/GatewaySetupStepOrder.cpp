/*
 * Encodes the wizard's linear page order as switch tables: next() and previous() move one step
 * forward or back, and stepOf() picks the page on which each fix action is carried out.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupStepOrder.h"

namespace GatewaySetupStepOrder {

// Example: brivelAccount gives summary, and summary gives none.
std::optional<GatewaySetupStep> next(GatewaySetupStep step)
{
    switch (step) {
    case GatewaySetupStep::welcome:
        return GatewaySetupStep::listener;
    case GatewaySetupStep::listener:
        return GatewaySetupStep::localFiles;
    case GatewaySetupStep::localFiles:
        return GatewaySetupStep::brivelAccount;
    case GatewaySetupStep::brivelAccount:
        return GatewaySetupStep::summary;
    case GatewaySetupStep::summary:
        break;
    }
    return std::nullopt;
}

// Back from listener and from welcome both land on welcome, so repeated calls stop there.
GatewaySetupStep previous(GatewaySetupStep step)
{
    switch (step) {
    case GatewaySetupStep::welcome:
    case GatewaySetupStep::listener:
        return GatewaySetupStep::welcome;
    case GatewaySetupStep::localFiles:
        return GatewaySetupStep::listener;
    case GatewaySetupStep::brivelAccount:
        return GatewaySetupStep::localFiles;
    case GatewaySetupStep::summary:
        return GatewaySetupStep::brivelAccount;
    }
    // Reached only for a value outside the named cases, which falls back to the first step.
    return GatewaySetupStep::welcome;
}

// Example: rerunFolderProbe maps to localFiles and openAccountStep to brivelAccount; every port
// and AE title action maps to listener.
GatewaySetupStep stepOf(GatewaySetupIssueFixAction action)
{
    switch (action.value()) {
    case GatewaySetupIssueFixAction::suggestAvailablePort:
    case GatewaySetupIssueFixAction::restoreRecommendedListenerDefaults:
    case GatewaySetupIssueFixAction::restoreRecommendedAETitle:
    case GatewaySetupIssueFixAction::restoreRecommendedPort:
    case GatewaySetupIssueFixAction::openListenerStep:
        return GatewaySetupStep::listener;
    case GatewaySetupIssueFixAction::restoreRecommendedLocalDefaults:
    case GatewaySetupIssueFixAction::useDefaultFolder:
    case GatewaySetupIssueFixAction::rerunFolderProbe:
    case GatewaySetupIssueFixAction::openLocalFilesStep:
        return GatewaySetupStep::localFiles;
    case GatewaySetupIssueFixAction::openAccountStep:
        return GatewaySetupStep::brivelAccount;
    }
    // A value outside the named cases falls back to welcome.
    return GatewaySetupStep::welcome;
}

} // namespace GatewaySetupStepOrder
