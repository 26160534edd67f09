#pragma once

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
    qint64 id = 0;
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
    QList<BrvFeature> features;
    BrvUserRole role;
    BrvUserStatus status = BrvUserStatus::active;
    std::optional<QString> magicLink;
    bool showNotifyPatientsFromDownload = false;
    bool isImportEnabled = false;
    bool isBrivelEnabled = false;
    std::optional<QString> workplace;
    QList<BrvUserWorkplace> workplaces;
    std::optional<QString> countryName;

    static BrvUser fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;                          // an absent optional writes no key
    bool operator==(const BrvUser&) const = default;
};
