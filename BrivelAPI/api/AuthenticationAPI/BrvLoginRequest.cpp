/*
 * Builds a sign-in body and its device description from the same identifiers.
 */
#include "BrivelAPI/api/AuthenticationAPI/BrvLoginRequest.h"


// Fields start in declaration order, so pushId and deviceId are copied into their own fields
// before device moves them.
BrvLoginRequest::BrvLoginRequest(QString login, QString password, QString deviceId, QString deviceType,
                                 std::optional<QString> pushId, QString clientVersion)
    : login(std::move(login)),
      password(std::move(password)),
      pushNotificationId(pushId),
      deviceType(std::move(deviceType)),
      deviceId(deviceId),
      device(BrvUserDeviceRequest(std::move(pushId), std::move(deviceId), std::move(clientVersion)))
{
}
