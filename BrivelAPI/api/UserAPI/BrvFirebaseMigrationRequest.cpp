#include "BrivelAPI/api/UserAPI/BrvFirebaseMigrationRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvFirebaseMigrationRequest::BrvFirebaseMigrationRequest(QString email, QString password, QString confirmPassword,
                                                         std::optional<QString> firstName,
                                                         std::optional<QString> middleName,
                                                         std::optional<QString> lastName,
                                                         std::optional<QString> occupation)
    : email(std::move(email)),
      firstName(std::move(firstName)),
      middleName(std::move(middleName)),
      lastName(std::move(lastName)),
      occupation(std::move(occupation)),
      password(std::move(password)),
      confirmPassword(std::move(confirmPassword))
{
}

BrvFirebaseMigrationRequest BrvFirebaseMigrationRequest::fromJson(const QJsonObject& json)
{
    BrvFirebaseMigrationRequest request;
    request.email = JsonCoding::decode<QString>(json.value(QStringLiteral("email")));
    request.firstName = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("firstName")));
    request.middleName = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("middleName")));
    request.lastName = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("lastName")));
    request.occupation = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("occupation")));
    request.password = JsonCoding::decode<QString>(json.value(QStringLiteral("password")));
    request.confirmPassword = JsonCoding::decode<QString>(json.value(QStringLiteral("confirmPassword")));
    return request;
}

QJsonObject BrvFirebaseMigrationRequest::toJson() const
{
    QJsonObject json{{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("confirmPassword"), confirmPassword}};
    JsonCoding::insertIfPresent(json, QStringLiteral("firstName"), firstName);
    JsonCoding::insertIfPresent(json, QStringLiteral("middleName"), middleName);
    JsonCoding::insertIfPresent(json, QStringLiteral("lastName"), lastName);
    JsonCoding::insertIfPresent(json, QStringLiteral("occupation"), occupation);
    return json;
}
