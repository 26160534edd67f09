#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// An institution the cloud service knows.
struct BrvInstitutionModel {
    qint64 id = 0;
    QString name;
    QString email;
    std::optional<QString> zipCode;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> addressLineOne;
    std::optional<QString> addressLineTwo;
    std::optional<QString> phoneNumber;
    std::optional<QString> state;

    static BrvInstitutionModel fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;                                      // an absent optional writes no key
    bool operator==(const BrvInstitutionModel&) const = default;
};
