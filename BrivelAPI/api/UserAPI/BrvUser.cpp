/*
 * Converts the account record field by field rather than through the key table in the header.
 * fromJson decodes each of the twenty-four keys with JsonCoding::decode into a fresh record.
 * toJson writes the eleven non-optional members directly and then the thirteen optional texts
 * through one loop. A decode that throws stops the read, and the partly filled record is
 * discarded.
 */
#include "BrivelAPI/api/UserAPI/BrvUser.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

namespace {

// Looks up one key and decodes it as T. A missing key reaches JsonCoding as an undefined value,
// and what that becomes depends on its handling for T.
template <typename T>
T field(const QJsonObject& json, const char* key)
{
    return JsonCoding::decode<T>(json.value(QLatin1String(key)));
}

} // namespace

BrvUser BrvUser::fromJson(const QJsonObject& json)
{
    using Text = std::optional<QString>;
    BrvUser user;
    // Fields are read in declaration order, and the keys match the member names exactly, letter
    // case included.
    user.id = field<qint64>(json, "id");
    user.email = field<Text>(json, "email");
    user.createdDate = field<QString>(json, "createdDate");
    user.updatedDate = field<QString>(json, "updatedDate");
    user.suffix = field<Text>(json, "suffix");
    user.title = field<Text>(json, "title");
    user.profession = field<Text>(json, "profession");
    user.lastLoginDate = field<Text>(json, "lastLoginDate");
    user.phoneNumber = field<Text>(json, "phoneNumber");
    user.lastName = field<Text>(json, "lastName");
    user.middleName = field<Text>(json, "middleName");
    user.firstName = field<Text>(json, "firstName");
    user.emailVerified = field<bool>(json, "emailVerified");
    user.avatarId = field<Text>(json, "avatarId");
    user.features = field<QList<BrvFeature>>(json, "features");
    user.role = field<BrvUserRole>(json, "role");
    user.status = field<BrvUserStatus>(json, "status");
    user.magicLink = field<Text>(json, "magicLink");
    user.showNotifyPatientsFromDownload = field<bool>(json, "showNotifyPatientsFromDownload");
    user.isImportEnabled = field<bool>(json, "isImportEnabled");
    user.isBrivelEnabled = field<bool>(json, "isBrivelEnabled");
    user.workplace = field<Text>(json, "workplace");
    user.workplaces = field<QList<BrvUserWorkplace>>(json, "workplaces");
    user.countryName = field<Text>(json, "countryName");
    return user;
}

QJsonObject BrvUser::toJson() const
{
    // The non-optional members are always written; role and status go through their own toJson,
    // and the two lists through JsonCoding::encode.
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("createdDate"), createdDate},
                     {QStringLiteral("updatedDate"), updatedDate},
                     {QStringLiteral("emailVerified"), emailVerified},
                     {QStringLiteral("features"), JsonCoding::encode(features)},
                     {QStringLiteral("role"), role.toJson()},
                     {QStringLiteral("status"), status.toJson()},
                     {QStringLiteral("showNotifyPatientsFromDownload"), showNotifyPatientsFromDownload},
                     {QStringLiteral("isImportEnabled"), isImportEnabled},
                     {QStringLiteral("isBrivelEnabled"), isBrivelEnabled},
                     {QStringLiteral("workplaces"), JsonCoding::encode(workplaces)}};
    // Holds pointers into this object, so the table lives only for this call. Each optional text
    // must appear here once, or that member is silently left out of the output.
    const std::pair<const char*, const std::optional<QString>*> texts[] = {
        {"email", &email},           {"suffix", &suffix},       {"title", &title},
        {"profession", &profession}, {"lastLoginDate", &lastLoginDate}, {"phoneNumber", &phoneNumber},
        {"lastName", &lastName},     {"middleName", &middleName}, {"firstName", &firstName},
        {"avatarId", &avatarId},     {"magicLink", &magicLink}, {"workplace", &workplace},
        {"countryName", &countryName},
    };
    // A member without a value writes no key at all, rather than a null.
    for (const auto& [key, value] : texts)
        JsonCoding::insertIfPresent(json, QLatin1String(key), *value);
    return json;
}
