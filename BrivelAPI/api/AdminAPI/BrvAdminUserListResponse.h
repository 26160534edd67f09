/*
 * Holds one row of the administrators' user list. It is decoded and encoded field by field through
 * BrvJsonRecord, using the key table in jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/UserAPI/BrvUserStatus.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One user as the administrators list them (also a reviewer). The dates stay the server's text.
struct BrvAdminUserListResponse {
    qint64 id = 0;
    // The std::optional members are the ones a reply may lack; the rest keep the defaults written
    // here until decoded.
    std::optional<QString> email;
    QString createdDate;
    QString updatedDate;
    bool emailVerified = false;
    std::optional<QString> avatarId;
    QString roleName;
    std::optional<QString> suffix;
    std::optional<QString> title;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<QString> firstName;
    BrvUserStatus status = BrvUserStatus::active;

    static auto jsonFields()
    {
        using R = BrvAdminUserListResponse;
        // Each pair ties a JSON key to a member. The keys are the service's spelling, so renaming
        // a member leaves the wire unchanged, but editing a key changes what is read and written.
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("email", &R::email),
                          BrvJsonField("createdDate", &R::createdDate),
                          BrvJsonField("updatedDate", &R::updatedDate),
                          BrvJsonField("emailVerified", &R::emailVerified),
                          BrvJsonField("avatarId", &R::avatarId),
                          BrvJsonField("roleName", &R::roleName),
                          BrvJsonField("suffix", &R::suffix),
                          BrvJsonField("title", &R::title),
                          BrvJsonField("lastName", &R::lastName),
                          BrvJsonField("middleName", &R::middleName),
                          BrvJsonField("firstName", &R::firstName),
                          BrvJsonField("status", &R::status)};
    }
    static BrvAdminUserListResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvAdminUserListResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Compares all thirteen members, the dates as text, so two rows whose dates differ only in
    // formatting are unequal.
    bool operator==(const BrvAdminUserListResponse&) const = default;
};
