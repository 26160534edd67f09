#pragma once

#include "BrivelGateway/Events/NotificationCenter.h"

#include <QString>

// Posts one of the application's notification names with no user information: how the menus ask
// for a window or a check.
void postGatewayNotification(const QString& name, NotificationCenter& notifications = NotificationCenter::shared());
