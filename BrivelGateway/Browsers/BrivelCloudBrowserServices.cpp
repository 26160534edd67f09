/*
 * Gathers the cloud browser's services: the application's sign-in view model, app-state prompts,
 * notifications and settings, plus the shared logger and standard alerts.
 */
#include "BrivelGateway/Browsers/BrivelCloudBrowserServices.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/App/GatewayApplication.h"
#include "BrivelGateway/Log/GatewayLogger.h"

BrivelCloudBrowserServices BrivelCloudBrowserServices::of(GatewayApplication& application)
{
    return {application.authViewModel(), *application.appState().prompts(), application.notifications(),
            GatewayLogger::shared(),      GatewayAlerts::standard(),          application.settings()};
}
