#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One published version with its change notes.
struct BrvVersionChangelog {
    QString version;
    QString changelog;
    QDateTime releaseDate;   // UTC; sent as "yyyy-MM-ddTHH:mm:ssZ" and nothing else

    static BrvVersionChangelog fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const;
    bool operator==(const BrvVersionChangelog&) const = default;
};
