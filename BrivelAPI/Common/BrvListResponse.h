#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QList>

// One page of a list endpoint. The counts are taken as the server reports them, never checked
// against the entities.
template <typename Entity>
struct BrvListResponse {
    qint64 count = 0;
    qint64 totalCount = 0;
    QList<Entity> entities;

    static BrvListResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<qint64>(json.value(QStringLiteral("count"))),
                JsonCoding::decode<qint64>(json.value(QStringLiteral("totalCount"))),
                JsonCoding::decode<QList<Entity>>(json.value(QStringLiteral("entities")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("count"), count},
                {QStringLiteral("totalCount"), totalCount},
                {QStringLiteral("entities"), JsonCoding::encode(entities)}};
    }
    bool operator==(const BrvListResponse&) const = default;
};
