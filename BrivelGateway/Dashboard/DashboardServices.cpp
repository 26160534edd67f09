#include "BrivelGateway/Dashboard/DashboardServices.h"

#include "BrivelGateway/App/GatewayApplication.h"

DashboardServices DashboardServices::of(GatewayApplication& application, LocalStudiesWindowController& localStudies,
                                        BrivelCloudStudiesWindowController& cloudStudies)
{
    return {application.appState(), application.authViewModel(), application.store(), application.settings(),
            application.notifications(), localStudies, cloudStudies};
}
