/*
 * A workplace record shared by the replies and request bodies of the workplace calls. BrvUserAPI
 * reads id to build the address for an update or a delete and throws BrvUnknownError when it is
 * empty. jsonFields pairs each member with its same-named key for BrvJsonRecord.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One workplace of the user; also the body of the workplace calls, whose id names an existing one.
struct BrvUserWorkplace {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> address;
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<QString> avatarId;
    // The only member that is not optional, so every record carries a value for it, false unless
    // set.
    bool isDefault = false;

    static auto jsonFields()
    {
        using R = BrvUserWorkplace;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("address", &R::address),
                          BrvJsonField("phoneNumber", &R::phoneNumber),
                          BrvJsonField("email", &R::email),
                          BrvJsonField("avatarId", &R::avatarId),
                          BrvJsonField("isDefault", &R::isDefault)};
    }
    static BrvUserWorkplace fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvUserWorkplace>(json); }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserWorkplace&) const = default;
};
