#pragma once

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
    QString password;
    QString confirmPassword;

    BrvFirebaseMigrationRequest() = default;
    // The arguments come in another order than the fields.
    BrvFirebaseMigrationRequest(QString email, QString password, QString confirmPassword,
                                std::optional<QString> firstName = std::nullopt,
                                std::optional<QString> middleName = std::nullopt,
                                std::optional<QString> lastName = std::nullopt,
                                std::optional<QString> occupation = std::nullopt);

    static BrvFirebaseMigrationRequest fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;                                              // an absent optional writes no key
    bool operator==(const BrvFirebaseMigrationRequest&) const = default;
};
