/*
 * Passes the name unchanged to the given center's post.
 */
#include "BrivelGateway/App/PostGatewayNotification.h"

void postGatewayNotification(const QString& name, NotificationCenter& notifications)
{
    notifications.post(name);
}
