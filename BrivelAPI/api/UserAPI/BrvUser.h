/*
 * Describes the account record that the user calls return, with optional members for texts the
 * reply may lack and plain members for the rest. jsonFields pairs each of the twenty-four members
 * with a key of the same name, and the record converts to and from JSON through BrvJsonRecord.
 * BrvUpdateUserRequest copies the email and eight profile texts from it. Equality compares every
 * member, the two lists element by element.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/UserAPI/BrvFeature.h"
#include "BrivelAPI/api/UserAPI/BrvUserRole.h"
#include "BrivelAPI/api/UserAPI/BrvUserStatus.h"
#include "BrivelAPI/api/UserAPI/BrvUserWorkplace.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The cloud's record of an account. Made by decoding a reply; the three dates stay the server's text.
struct BrvUser {
    // Zero only before a reply has been decoded.
    qint64 id = 0;
    // Optional; BrvUpdateUserRequest sends an empty Email when this has no value.
    std::optional<QString> email;
    QString createdDate;
    QString updatedDate;
    std::optional<QString> suffix;
    std::optional<QString> title;
    std::optional<QString> profession;
    std::optional<QString> lastLoginDate;
    std::optional<QString> phoneNumber;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<QString> firstName;
    bool emailVerified = false;
    std::optional<QString> avatarId;
    // For each feature, the permissions the user holds; BrvFeature reads an unknown feature name
    // as the profile.
    QList<BrvFeature> features;
    BrvUserRole role;
    // Active until a reply is decoded into the record.
    BrvUserStatus status = BrvUserStatus::active;
    std::optional<QString> magicLink;
    bool showNotifyPatientsFromDownload = false;
    bool isImportEnabled = false;
    bool isBrivelEnabled = false;
    // A single text kept apart from the workplaces list; nothing here ties the two together.
    std::optional<QString> workplace;
    QList<BrvUserWorkplace> workplaces;
    std::optional<QString> countryName;

    static auto jsonFields()
    {
        using R = BrvUser;
        // Keys equal the member names; a new member needs a row here and in the hand-written
        // conversions of the source file.
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("email", &R::email),
                          BrvJsonField("createdDate", &R::createdDate),
                          BrvJsonField("updatedDate", &R::updatedDate),
                          BrvJsonField("suffix", &R::suffix),
                          BrvJsonField("title", &R::title),
                          BrvJsonField("profession", &R::profession),
                          BrvJsonField("lastLoginDate", &R::lastLoginDate),
                          BrvJsonField("phoneNumber", &R::phoneNumber),
                          BrvJsonField("lastName", &R::lastName),
                          BrvJsonField("middleName", &R::middleName),
                          BrvJsonField("firstName", &R::firstName),
                          BrvJsonField("emailVerified", &R::emailVerified),
                          BrvJsonField("avatarId", &R::avatarId),
                          BrvJsonField("features", &R::features),
                          BrvJsonField("role", &R::role),
                          BrvJsonField("status", &R::status),
                          BrvJsonField("magicLink", &R::magicLink),
                          BrvJsonField("showNotifyPatientsFromDownload", &R::showNotifyPatientsFromDownload),
                          BrvJsonField("isImportEnabled", &R::isImportEnabled),
                          BrvJsonField("isBrivelEnabled", &R::isBrivelEnabled),
                          BrvJsonField("workplace", &R::workplace),
                          BrvJsonField("workplaces", &R::workplaces),
                          BrvJsonField("countryName", &R::countryName)};
    }
    static BrvUser fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvUser>(json); }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUser&) const = default;
};
