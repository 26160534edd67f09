/*
 * Decodes and encodes an institution by hand. id, name and email are always handled; seven
 * optional strings are walked through one table of keys and member pointers. Since both directions
 * read that table, decode and encode cannot disagree on an optional key.
 */
#include "BrivelAPI/api/InstitutionsAPI/BrvInstitutionModel.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

namespace {

using Field = std::optional<QString> BrvInstitutionModel::*;

// Adding an optional string member takes one row here, and both functions then pick it up.
const std::pair<const char*, Field> optionalFields[] = {
    {"zipCode", &BrvInstitutionModel::zipCode},
    {"city", &BrvInstitutionModel::city},
    {"country", &BrvInstitutionModel::country},
    {"addressLineOne", &BrvInstitutionModel::addressLineOne},
    {"addressLineTwo", &BrvInstitutionModel::addressLineTwo},
    {"phoneNumber", &BrvInstitutionModel::phoneNumber},
    {"state", &BrvInstitutionModel::state},
};

} // namespace

BrvInstitutionModel BrvInstitutionModel::fromJson(const QJsonObject& json)
{
    BrvInstitutionModel institution;
    // id, name and email are decoded one by one before the optional fields.
    institution.id = JsonCoding::decode<qint64>(json.value(QStringLiteral("id")));
    institution.name = JsonCoding::decode<QString>(json.value(QStringLiteral("name")));
    institution.email = JsonCoding::decode<QString>(json.value(QStringLiteral("email")));
    for (const auto& [key, member] : optionalFields)
        institution.*member = JsonCoding::decode<std::optional<QString>>(json.value(QLatin1String(key)));
    return institution;
}

QJsonObject BrvInstitutionModel::toJson() const
{
    // The three required members are always written, whatever their values.
    QJsonObject json{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("email"), email}};
    for (const auto& [key, member] : optionalFields)
        JsonCoding::insertIfPresent(json, QLatin1String(key), this->*member);
    return json;
}
