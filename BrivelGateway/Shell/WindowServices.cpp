/*
 * Builds the service bundles each window is constructed from by taking the pieces it needs out of
 * the one GatewayApplication. Each function returns a fresh aggregate, so a window gets the bundle
 * rather than the application.
 */
#include "BrivelGateway/Shell/WindowServices.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Shell/GatewayApplication.h"

namespace WindowServices {

DashboardServices dashboard(GatewayApplication& application, std::function<void()> openLocalStudies,
                            std::function<void()> openCloudStudies)
{
    return {application.appState(), application.authViewModel(), application.store(), application.settings(),
            application.notifications(), std::move(openLocalStudies), std::move(openCloudStudies)};
}

LocalBrowserServices localBrowser(GatewayApplication& application)
{
    return {application.database(), application.appState(), application.notifications(), GatewayAlerts::standard()};
}

BrivelCloudBrowserServices cloudBrowser(GatewayApplication& application)
{
    // The prompts come from the app state as a pointer and are dereferenced here, so the app state
    // must already hold them when a cloud browser is built.
    return {application.authViewModel(), *application.appState().prompts(), application.notifications(),
            GatewayLogger::shared(),      GatewayAlerts::standard(),          application.settings()};
}

} // namespace WindowServices
