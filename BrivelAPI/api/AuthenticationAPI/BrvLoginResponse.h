#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// The reply of a sign-in: the bearer token, kept and sent exactly as issued, and the user's id.
struct BrvLoginResponse {
    QString bearer;
    qint64 userId = 0;

    static BrvLoginResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("bearer"))),
                JsonCoding::decode<qint64>(json.value(QStringLiteral("userId")))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("bearer"), bearer}, {QStringLiteral("userId"), userId}}; }
    bool operator==(const BrvLoginResponse&) const = default;
};
