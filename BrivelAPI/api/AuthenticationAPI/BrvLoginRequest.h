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

    static BrvLoginRequest fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;                                  // an absent optional writes no key
    bool operator==(const BrvLoginRequest&) const = default;
};
