#pragma once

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
    bool isDefault = false;

    static BrvUserWorkplace fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;                                   // an absent optional writes no key
    bool operator==(const BrvUserWorkplace&) const = default;
};
