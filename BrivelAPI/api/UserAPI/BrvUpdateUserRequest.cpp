/*
 * Builds a profile-update body from a user record and converts it to and from JSON by hand, so
 * that Email is always written while the eight profile texts appear only when set. One table of
 * keys and member pointers serves both fromJson and toJson.
 */
#include "BrivelAPI/api/UserAPI/BrvUpdateUserRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

namespace {

using UserField = std::optional<QString> BrvUpdateUserRequest::*;

// The eight changeable fields with their keys.
const std::pair<const char*, UserField> changeableFields[] = {
    {"Suffix", &BrvUpdateUserRequest::Suffix},         {"Title", &BrvUpdateUserRequest::Title},
    {"PhoneNumber", &BrvUpdateUserRequest::PhoneNumber}, {"Profession", &BrvUpdateUserRequest::Profession},
    {"LastName", &BrvUpdateUserRequest::LastName},     {"MiddleName", &BrvUpdateUserRequest::MiddleName},
    {"FirstName", &BrvUpdateUserRequest::FirstName},   {"Workplace", &BrvUpdateUserRequest::Workplace},
};

} // namespace

// A user with no email gives an empty string, so the Email key always carries a string value.
BrvUpdateUserRequest::BrvUpdateUserRequest(const BrvUser& user)
    : Suffix(user.suffix),
      Title(user.title),
      PhoneNumber(user.phoneNumber),
      Profession(user.profession),
      LastName(user.lastName),
      MiddleName(user.middleName),
      FirstName(user.firstName),
      Workplace(user.workplace),
      m_email(user.email.value_or(QString()))
{
}

// Uses the private default constructor; Email is read as a plain string, and each of the eight
// profile texts is read as an optional through the table.
BrvUpdateUserRequest BrvUpdateUserRequest::fromJson(const QJsonObject& json)
{
    BrvUpdateUserRequest request;
    request.m_email = JsonCoding::decode<QString>(json.value(QStringLiteral("Email")));
    for (const auto& [key, member] : changeableFields)
        request.*member = JsonCoding::decode<std::optional<QString>>(json.value(QLatin1String(key)));
    return request;
}

QJsonObject BrvUpdateUserRequest::toJson() const
{
    QJsonObject json{{QStringLiteral("Email"), m_email}};
    for (const auto& [key, member] : changeableFields)
        JsonCoding::insertIfPresent(json, QLatin1String(key), this->*member);
    return json;
}
