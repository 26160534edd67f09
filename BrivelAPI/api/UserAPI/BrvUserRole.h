#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// A role the service gives an account.
struct BrvUserRole {
    qint64 id = 0;
    QString name;

    static BrvUserRole fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<qint64>(json.value(QStringLiteral("id"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("name")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}}; }
    bool operator==(const BrvUserRole&) const = default;
};
