/*
 * A device entry read and written by BrvJsonRecord, where jsonFields pairs each of the eleven
 * members with a key of the same name. The id and the five identity strings are plain values; the
 * push id, country, city, lat and lon are optional, each on its own.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One device in the signed-in user's list: the identity a device description carries, the
// service's id of the entry and, where the service knows it, the device's location.
struct BrvUserDevice {
    qint64 id = 0;
    QString deviceId;
    QString model;
    QString systemName;
    QString type;
    QString systemVersion;
    std::optional<QString> pushNotificationId;
    std::optional<QString> country;
    std::optional<QString> city;
    // lat and lon are separate optionals, so a record may hold one without the other.
    std::optional<double> lat;
    std::optional<double> lon;

    // Id 0, empty strings and every optional empty.
    BrvUserDevice() = default;
    // Sets the id and the five identity strings; the push id, country, city, lat and lon stay
    // std::nullopt.
    BrvUserDevice(qint64 id, QString deviceId, QString model, QString systemName, QString type, QString systemVersion)
        : id(id),
          deviceId(std::move(deviceId)),
          model(std::move(model)),
          systemName(std::move(systemName)),
          type(std::move(type)),
          systemVersion(std::move(systemVersion))
    {
    }

    static auto jsonFields()
    {
        using R = BrvUserDevice;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("deviceId", &R::deviceId),
                          BrvJsonField("model", &R::model),
                          BrvJsonField("systemName", &R::systemName),
                          BrvJsonField("type", &R::type),
                          BrvJsonField("systemVersion", &R::systemVersion),
                          BrvJsonField("pushNotificationId", &R::pushNotificationId),
                          BrvJsonField("country", &R::country),
                          BrvJsonField("city", &R::city),
                          BrvJsonField("lat", &R::lat),
                          BrvJsonField("lon", &R::lon)};
    }
    static BrvUserDevice fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvUserDevice>(json); }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserDevice&) const = default;
};
