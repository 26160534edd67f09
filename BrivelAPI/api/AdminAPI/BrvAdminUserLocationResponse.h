#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/UserDevicesAPI/BrvUserDevice.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Where a user's device is: the device with its location, the user's name and e-mail; each
// maybe absent.
struct BrvAdminUserLocationResponse {
    std::optional<BrvUserDevice> device;
    std::optional<QString> name;
    std::optional<QString> email;

    static auto jsonFields()
    {
        using R = BrvAdminUserLocationResponse;
        return std::tuple{BrvJsonField("device", &R::device),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("email", &R::email)};
    }
    static BrvAdminUserLocationResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvAdminUserLocationResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvAdminUserLocationResponse&) const = default;
};
