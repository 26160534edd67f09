/*
 * One changelog entry as a plain record whose JSON keys are listed once, in jsonFields.
 * BrvJsonRecord::decode and encode are handed the type, and that tuple names each member with its
 * key, so a new member needs its own entry there.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One published version with its change notes.
struct BrvVersionChangelog {
    QString version;
    QString changelog;
    QDateTime releaseDate;   // UTC; sent as "yyyy-MM-ddTHH:mm:ssZ" and nothing else

    static auto jsonFields()
    {
        using R = BrvVersionChangelog;
        return std::tuple{BrvJsonField("version", &R::version),
                          BrvJsonField("changelog", &R::changelog),
                          BrvJsonField("releaseDate", &R::releaseDate)};
    }
    static BrvVersionChangelog fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvVersionChangelog>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvVersionChangelog&) const = default;
};
