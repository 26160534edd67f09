#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLocale>
#include <QString>

#include <optional>

// The description of this machine that every sign-in carries. "systemName" and "type" keep the
// texts the cloud service knows desktop clients of this family by, whatever the machine is; the
// machine itself is in "model", "name" and "systemVersion".
struct BrvUserDeviceRequest {
    QString deviceId;
    QString model;
    QString name;
    QString systemName;
    QString type;
    QString systemVersion;
    std::optional<QString> pushNotificationId;
    QString clientVersion;
    std::optional<QString> languageCode;

    static constexpr const char* productNamePath = "/sys/class/dmi/id/product_name";

    BrvUserDeviceRequest() = default;
    // Asks the system afresh: the DMI product name, the host name, the system's version text and the
    // language of the user's locale.
    BrvUserDeviceRequest(std::optional<QString> pushId, QString deviceId, QString clientVersion);

    // The model from the bytes of a product-name file: UTF-8 with control characters and white space
    // trimmed at both ends (an empty result stays empty); "Unknown" when unreadable or not UTF-8.
    static QString modelFrom(const std::optional<QByteArray>& productName);
    static QString readModel(const QString& path = QString::fromLatin1(productNamePath));
    // The host name, or "mac" when the system gives none.
    static QString hostName();
    // The ISO 639 code of the locale's language; none for the C locale.
    static std::optional<QString> languageCodeOf(const QLocale& locale);

    static auto jsonFields()
    {
        using R = BrvUserDeviceRequest;
        return std::tuple{BrvJsonField("deviceId", &R::deviceId),
                          BrvJsonField("model", &R::model),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("systemName", &R::systemName),
                          BrvJsonField("type", &R::type),
                          BrvJsonField("systemVersion", &R::systemVersion),
                          BrvJsonField("pushNotificationId", &R::pushNotificationId),
                          BrvJsonField("clientVersion", &R::clientVersion),
                          BrvJsonField("languageCode", &R::languageCode)};
    }
    static BrvUserDeviceRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUserDeviceRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserDeviceRequest&) const = default;
};
