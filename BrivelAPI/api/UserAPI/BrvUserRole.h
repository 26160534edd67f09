/*
 * A role as an id and a name, read and written by BrvJsonRecord through the pairs in jsonFields,
 * where each JSON key matches its member's name; equality compares both members.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// A role the service gives an account.
struct BrvUserRole {
    qint64 id = 0;
    QString name;

    static auto jsonFields()
    {
        using R = BrvUserRole;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("name", &R::name)};
    }
    static BrvUserRole fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvUserRole>(json); }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserRole&) const = default;
};
