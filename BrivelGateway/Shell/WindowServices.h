#pragma once

#include "BrivelGateway/Browsers/BrivelCloudBrowserServices.h"
#include "BrivelGateway/Browsers/LocalBrowserServices.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"

#include <functional>

class GatewayApplication;

// What each window is made from, taken from the one application object: the windows know what
// they are given, never the application itself.
namespace WindowServices {

DashboardServices dashboard(GatewayApplication& application, std::function<void()> openLocalStudies,
                            std::function<void()> openCloudStudies);
// With the standard alerts.
LocalBrowserServices localBrowser(GatewayApplication& application);
// With the transfer log and the standard alerts.
BrivelCloudBrowserServices cloudBrowser(GatewayApplication& application);

} // namespace WindowServices
