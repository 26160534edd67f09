/*
 * Holds the body of an account migration: the address, the new password twice and four optional
 * profile texts, converted to and from JSON by the key table in jsonFields. The second constructor
 * fills it for sending. The default one leaves the texts empty and the optionals unset.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Moves an account of the former sign-in provider over, with the password chosen for it.
struct BrvFirebaseMigrationRequest {
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> middleName;
    std::optional<QString> lastName;
    std::optional<QString> occupation;
    // Sent together with confirmPassword as typed; nothing here checks that the two match.
    QString password;
    QString confirmPassword;

    BrvFirebaseMigrationRequest() = default;
    // The arguments come in another order than the fields.
    BrvFirebaseMigrationRequest(QString email, QString password, QString confirmPassword,
                                std::optional<QString> firstName = std::nullopt,
                                std::optional<QString> middleName = std::nullopt,
                                std::optional<QString> lastName = std::nullopt,
                                std::optional<QString> occupation = std::nullopt);

    // Keys equal the member names and follow the field order, not the constructor's argument
    // order.
    static auto jsonFields()
    {
        using R = BrvFirebaseMigrationRequest;
        return std::tuple{BrvJsonField("email", &R::email),
                          BrvJsonField("firstName", &R::firstName),
                          BrvJsonField("middleName", &R::middleName),
                          BrvJsonField("lastName", &R::lastName),
                          BrvJsonField("occupation", &R::occupation),
                          BrvJsonField("password", &R::password),
                          BrvJsonField("confirmPassword", &R::confirmPassword)};
    }
    static BrvFirebaseMigrationRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvFirebaseMigrationRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Compares both passwords as well as the profile texts.
    bool operator==(const BrvFirebaseMigrationRequest&) const = default;
};
