#include "BrivelGateway/Browsers/LocalBrowserServices.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayApplication.h"

LocalBrowserServices LocalBrowserServices::of(GatewayApplication& application)
{
    return {application.database(), application.appState(), application.notifications(), GatewayAlerts::standard()};
}

std::shared_ptr<QThreadPool> LocalBrowserServices::defaultWorkers()
{
    auto workers = std::make_shared<QThreadPool>();
    workers->setMaxThreadCount(1);
    return workers;
}
