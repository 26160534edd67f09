#include "BrivelAPI/api/UserAPI/BrvUserSmallResponse.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvUserSmallResponse::BrvUserSmallResponse(qint64 id, std::optional<QString> suffix, std::optional<QString> title,
                                           std::optional<QString> phoneNumber, QString email,
                                           std::optional<QString> lastName, std::optional<QString> middleName,
                                           std::optional<QString> firstName, std::optional<QString> avatarId,
                                           std::optional<QString> magicLink)
    : id(id),
      email(std::move(email)),
      suffix(std::move(suffix)),
      title(std::move(title)),
      lastName(std::move(lastName)),
      middleName(std::move(middleName)),
      firstName(std::move(firstName)),
      avatarId(std::move(avatarId)),
      phoneNumber(std::move(phoneNumber)),
      magicLink(std::move(magicLink))
{
}

BrvUserSmallResponse BrvUserSmallResponse::fromJson(const QJsonObject& json)
{
    BrvUserSmallResponse user;
    user.id = JsonCoding::decode<qint64>(json.value(QStringLiteral("id")));
    user.email = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("email")));
    user.suffix = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("suffix")));
    user.title = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("title")));
    user.lastName = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("lastName")));
    user.middleName = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("middleName")));
    user.firstName = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("firstName")));
    user.avatarId = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("avatarId")));
    user.phoneNumber = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("phoneNumber")));
    user.magicLink = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("magicLink")));
    return user;
}

QJsonObject BrvUserSmallResponse::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id}};
    JsonCoding::insertIfPresent(json, QStringLiteral("email"), email);
    JsonCoding::insertIfPresent(json, QStringLiteral("suffix"), suffix);
    JsonCoding::insertIfPresent(json, QStringLiteral("title"), title);
    JsonCoding::insertIfPresent(json, QStringLiteral("lastName"), lastName);
    JsonCoding::insertIfPresent(json, QStringLiteral("middleName"), middleName);
    JsonCoding::insertIfPresent(json, QStringLiteral("firstName"), firstName);
    JsonCoding::insertIfPresent(json, QStringLiteral("avatarId"), avatarId);
    JsonCoding::insertIfPresent(json, QStringLiteral("phoneNumber"), phoneNumber);
    JsonCoding::insertIfPresent(json, QStringLiteral("magicLink"), magicLink);
    return json;
}
