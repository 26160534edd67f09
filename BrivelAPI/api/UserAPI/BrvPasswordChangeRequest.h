#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// Changes the signed-in user's password. Sent unchanged: the service compares the two new ones.
struct BrvPasswordChangeRequest {
    QString currentPassword;
    QString newPassword;
    QString confirmNewPassword;

    static BrvPasswordChangeRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("currentPassword"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("newPassword"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("confirmNewPassword")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("currentPassword"), currentPassword},
                {QStringLiteral("newPassword"), newPassword},
                {QStringLiteral("confirmNewPassword"), confirmNewPassword}};
    }
    bool operator==(const BrvPasswordChangeRequest&) const = default;
};
