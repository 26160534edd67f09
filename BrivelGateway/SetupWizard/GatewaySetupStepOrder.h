#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupIssueFixAction.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStep.h"

#include <optional>

// The order of the wizard's steps: where Continue and Back lead, and the step a fix belongs to.
// Whether a step may be left is the wizard model's gates' to say.
namespace GatewaySetupStepOrder {

// None after the summary: finishing is applying.
std::optional<GatewaySetupStep> next(GatewaySetupStep step);
// The welcome step stays where it is.
GatewaySetupStep previous(GatewaySetupStep step);
GatewaySetupStep stepOf(GatewaySetupIssueFixAction action);

} // namespace GatewaySetupStepOrder
