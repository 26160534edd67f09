#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupStep.h"

#include <QString>

// The texts the wizard shows for each step: on its rail row and in the page header.
namespace GatewaySetupStepTexts {

QString railTitle(GatewaySetupStep step);
QString railSubtitle(GatewaySetupStep step);
QString pageTitle(GatewaySetupStep step);
QString pageSubtitle(GatewaySetupStep step);

} // namespace GatewaySetupStepTexts
