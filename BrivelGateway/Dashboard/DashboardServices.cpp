/*
 * Fills the dashboard's services from the application's own objects. The struct keeps references,
 * so the application must outlive every card made from it.
 */
#include "BrivelGateway/Dashboard/DashboardServices.h"

#include "BrivelGateway/App/GatewayApplication.h"

DashboardServices DashboardServices::of(GatewayApplication& application, std::function<void()> openLocalStudies,
                                        std::function<void()> openCloudStudies)
{
    return {application.appState(), application.authViewModel(), application.store(), application.settings(),
            application.notifications(), std::move(openLocalStudies), std::move(openCloudStudies)};
}
