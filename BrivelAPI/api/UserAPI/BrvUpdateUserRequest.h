#pragma once

#include "BrivelAPI/api/UserAPI/BrvUser.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The body of a profile update, made from the user record; the keys begin with a capital letter.
// Every field but Email may be changed or cleared before sending; a cleared one is left out.
class BrvUpdateUserRequest {
public:
    // Email from the user (empty when the user has none) and the eight profile fields unchanged.
    explicit BrvUpdateUserRequest(const BrvUser& user);

    const QString& Email() const { return m_email; }
    std::optional<QString> Suffix;
    std::optional<QString> Title;
    std::optional<QString> PhoneNumber;
    std::optional<QString> Profession;
    std::optional<QString> LastName;
    std::optional<QString> MiddleName;
    std::optional<QString> FirstName;
    std::optional<QString> Workplace;

    static BrvUpdateUserRequest fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;                                       // a cleared field writes no key
    bool operator==(const BrvUpdateUserRequest&) const = default;

private:
    BrvUpdateUserRequest() = default;
    QString m_email;
};
