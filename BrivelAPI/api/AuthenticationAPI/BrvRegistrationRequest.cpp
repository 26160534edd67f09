/*
 * Reads and writes a registration body key by key, with the optional phone, institution and
 * workplace handled apart from the four required texts.
 */
#include "BrivelAPI/api/AuthenticationAPI/BrvRegistrationRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvRegistrationRequest BrvRegistrationRequest::fromJson(const QJsonObject& json)
{
    // Members are filled one key at a time; the first key that fails to decode throws, so no
    // half-read request is returned.
    BrvRegistrationRequest request;
    request.email = JsonCoding::decode<QString>(json.value(QStringLiteral("email")));
    request.phoneNumber = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("phoneNumber")));
    request.userName = JsonCoding::decode<QString>(json.value(QStringLiteral("userName")));
    request.password = JsonCoding::decode<QString>(json.value(QStringLiteral("password")));
    request.confirmPassword = JsonCoding::decode<QString>(json.value(QStringLiteral("confirmPassword")));
    request.institutionId = JsonCoding::decode<std::optional<qint64>>(json.value(QStringLiteral("institutionId")));
    request.workplace = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("workplace")));
    return request;
}

QJsonObject BrvRegistrationRequest::toJson() const
{
    // The four required keys are written even when empty, so the service always sees email, user
    // name and both passwords.
    QJsonObject json{{QStringLiteral("email"), email},
                     {QStringLiteral("userName"), userName},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("confirmPassword"), confirmPassword}};
    JsonCoding::insertIfPresent(json, QStringLiteral("phoneNumber"), phoneNumber);
    JsonCoding::insertIfPresent(json, QStringLiteral("institutionId"), institutionId);
    JsonCoding::insertIfPresent(json, QStringLiteral("workplace"), workplace);
    return json;
}
