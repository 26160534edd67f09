#include "BrivelGateway/App/GatewaySetupRequirement.h"

bool isGatewaySetupRequired(const Settings& settings)
{
    // The version counts only once the setup says it was completed.
    return !settings.gatewaySetupCompleted.value() || settings.gatewaySetupVersion.value() < 1;
}
