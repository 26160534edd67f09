/*
 * Reads and writes a workplace key by key with JsonCoding. fromJson decodes each member from the
 * key of the same name: id and the five text members as optionals, and isDefault as a plain bool.
 * toJson builds the object with isDefault and then passes each optional member to
 * JsonCoding::insertIfPresent under its key.
 */
#include "BrivelAPI/api/UserAPI/BrvUserWorkplace.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvUserWorkplace BrvUserWorkplace::fromJson(const QJsonObject& json)
{
    BrvUserWorkplace workplace;
    workplace.id = JsonCoding::decode<std::optional<qint64>>(json.value(QStringLiteral("id")));
    workplace.name = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("name")));
    workplace.address = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("address")));
    workplace.phoneNumber = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("phoneNumber")));
    workplace.email = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("email")));
    workplace.avatarId = JsonCoding::decode<std::optional<QString>>(json.value(QStringLiteral("avatarId")));
    workplace.isDefault = JsonCoding::decode<bool>(json.value(QStringLiteral("isDefault")));
    return workplace;
}

QJsonObject BrvUserWorkplace::toJson() const
{
    // isDefault is a plain bool, so it is written with no presence check.
    QJsonObject json{{QStringLiteral("isDefault"), isDefault}};
    JsonCoding::insertIfPresent(json, QStringLiteral("id"), id);
    JsonCoding::insertIfPresent(json, QStringLiteral("name"), name);
    JsonCoding::insertIfPresent(json, QStringLiteral("address"), address);
    JsonCoding::insertIfPresent(json, QStringLiteral("phoneNumber"), phoneNumber);
    JsonCoding::insertIfPresent(json, QStringLiteral("email"), email);
    JsonCoding::insertIfPresent(json, QStringLiteral("avatarId"), avatarId);
    return json;
}
