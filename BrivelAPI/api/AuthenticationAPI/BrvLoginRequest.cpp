#include "BrivelAPI/api/AuthenticationAPI/BrvLoginRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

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

BrvLoginRequest BrvLoginRequest::fromJson(const QJsonObject& json)
{
    BrvLoginRequest request;
    request.login = JsonCoding::decode<QString>(json.value(QStringLiteral("login")));
    request.password = JsonCoding::decode<QString>(json.value(QStringLiteral("password")));
    request.pushNotificationId =
        JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("pushNotificationId")));
    request.deviceType = JsonCoding::decode<QString>(json.value(QStringLiteral("deviceType")));
    request.deviceId = JsonCoding::decode<QString>(json.value(QStringLiteral("deviceId")));
    request.device = JsonCoding::decode<std::optional<BrvUserDeviceRequest>>(json.value(QStringLiteral("device")));
    return request;
}

QJsonObject BrvLoginRequest::toJson() const
{
    QJsonObject json{{QStringLiteral("login"), login},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("deviceType"), deviceType},
                     {QStringLiteral("deviceId"), deviceId}};
    JsonCoding::insertIfPresent(json, QStringLiteral("pushNotificationId"), pushNotificationId);
    JsonCoding::insertIfPresent(json, QStringLiteral("device"), device);
    return json;
}
