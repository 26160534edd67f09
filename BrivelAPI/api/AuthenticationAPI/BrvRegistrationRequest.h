#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The body of a registration, sent as given: the two passwords are not compared here.
struct BrvRegistrationRequest {
    QString email;
    std::optional<QString> phoneNumber;
    QString userName;
    QString password;
    QString confirmPassword;
    std::optional<qint64> institutionId;
    std::optional<QString> workplace;

    static BrvRegistrationRequest fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;                                         // an absent optional writes no key
    bool operator==(const BrvRegistrationRequest&) const = default;
};
