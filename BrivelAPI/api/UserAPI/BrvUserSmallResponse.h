/*
 * A compact user record, read and written by BrvJsonRecord through the pairs in jsonFields, each
 * JSON key matching its member's name. Every member except id is a std::optional.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The short description of another user that sharing, chat and notification replies embed.
struct BrvUserSmallResponse {
    qint64 id = -1;
    // Present and empty by default, not std::nullopt, unlike the other optional text members; the
    // defaulted operator== therefore tells an empty address apart from a missing one.
    std::optional<QString> email = QString();
    std::optional<QString> suffix;
    std::optional<QString> title;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<QString> firstName;
    std::optional<QString> avatarId;
    // Also present and empty by default, for the same reason as email.
    std::optional<QString> phoneNumber = QString();
    std::optional<QString> magicLink;

    // Id -1 with an empty e-mail address and phone number; nothing else.
    BrvUserSmallResponse() = default;
    // Every field; the arguments come in another order than the fields.
    BrvUserSmallResponse(qint64 id, std::optional<QString> suffix, std::optional<QString> title,
                         std::optional<QString> phoneNumber, QString email, std::optional<QString> lastName,
                         std::optional<QString> middleName, std::optional<QString> firstName,
                         std::optional<QString> avatarId, std::optional<QString> magicLink);

    static auto jsonFields()
    {
        using R = BrvUserSmallResponse;
        // The tuple follows member order, not the constructor's parameter order.
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("email", &R::email),
                          BrvJsonField("suffix", &R::suffix),
                          BrvJsonField("title", &R::title),
                          BrvJsonField("lastName", &R::lastName),
                          BrvJsonField("middleName", &R::middleName),
                          BrvJsonField("firstName", &R::firstName),
                          BrvJsonField("avatarId", &R::avatarId),
                          BrvJsonField("phoneNumber", &R::phoneNumber),
                          BrvJsonField("magicLink", &R::magicLink)};
    }
    static BrvUserSmallResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUserSmallResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserSmallResponse&) const = default;
};
