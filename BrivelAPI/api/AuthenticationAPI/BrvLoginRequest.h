#pragma once

#include "BrivelAPI/api/AuthenticationAPI/BrvUserDeviceRequest.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The body of a sign-in. The password is sent as typed and never written anywhere else.
struct BrvLoginRequest {
    QString login;
    QString password;
    std::optional<QString> pushNotificationId;
    QString deviceType;
    QString deviceId;
    std::optional<BrvUserDeviceRequest> device;

    BrvLoginRequest() = default;
    // Describes this machine now, with the same device and push identifiers as the request.
    BrvLoginRequest(QString login, QString password, QString deviceId, QString deviceType,
                    std::optional<QString> pushId, QString clientVersion);

    static auto jsonFields()
    {
        using R = BrvLoginRequest;
        return std::tuple{BrvJsonField("login", &R::login),
                          BrvJsonField("password", &R::password),
                          BrvJsonField("pushNotificationId", &R::pushNotificationId),
                          BrvJsonField("deviceType", &R::deviceType),
                          BrvJsonField("deviceId", &R::deviceId),
                          BrvJsonField("device", &R::device)};
    }
    static BrvLoginRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvLoginRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvLoginRequest&) const = default;
};
