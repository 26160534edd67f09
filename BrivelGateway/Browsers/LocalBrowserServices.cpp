/*
 * Each call makes a new pool, shared by whoever copies the pointer returned.
 */
#include "BrivelGateway/Browsers/LocalBrowserServices.h"

std::shared_ptr<QThreadPool> LocalBrowserServices::defaultWorkers()
{
    auto workers = std::make_shared<QThreadPool>();
    workers->setMaxThreadCount(1);
    return workers;
}
