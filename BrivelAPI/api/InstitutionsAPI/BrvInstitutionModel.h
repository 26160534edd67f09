/*
 * Holds an institution's id, name, email and seven optional address and contact strings. Each
 * member maps to the JSON key of the same name through the shared record codec.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// An institution the cloud service knows.
struct BrvInstitutionModel {
    // An institution built without JSON starts with id 0 and with every optional member unset.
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

    static auto jsonFields()
    {
        using R = BrvInstitutionModel;
        // The list runs required members first, then the optional strings.
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("email", &R::email),
                          BrvJsonField("zipCode", &R::zipCode),
                          BrvJsonField("city", &R::city),
                          BrvJsonField("country", &R::country),
                          BrvJsonField("addressLineOne", &R::addressLineOne),
                          BrvJsonField("addressLineTwo", &R::addressLineTwo),
                          BrvJsonField("phoneNumber", &R::phoneNumber),
                          BrvJsonField("state", &R::state)};
    }
    static BrvInstitutionModel fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvInstitutionModel>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Compares every member, optionals included. So two institutions that differ only in an unset
    // city versus an empty city are unequal.
    bool operator==(const BrvInstitutionModel&) const = default;
};
