/*
 * The version calls' query as three strings whose JSON keys keep the capitalised member names.
 * Decoding reads each key through JsonCoding, which throws JsonDecodingError for a value it cannot
 * read as a string. Encoding always writes all three keys, empty strings included.
 */
#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// The query of the version calls: the application's version text, the system's name and version.
struct BrvVersionCheckRequest {
    QString Version;
    QString SystemName;
    QString SystemVersion;

    static BrvVersionCheckRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<QString>(json.value(QStringLiteral("Version"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("SystemName"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("SystemVersion")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("Version"), Version},
                {QStringLiteral("SystemName"), SystemName},
                {QStringLiteral("SystemVersion"), SystemVersion}};
    }
    bool operator==(const BrvVersionCheckRequest&) const = default;
};
