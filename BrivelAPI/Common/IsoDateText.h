#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

// Dates in the cloud service's replies: "yyyy-MM-ddTHH:mm:ssZ" in UTC, nothing else.
class IsoDateText {
public:
    IsoDateText() = delete;

    // The UTC date of a text in exactly that form; none for fractions, offsets or anything else.
    static std::optional<QDateTime> iSO8601Date(const QString& text);
    // The same rule; kept as its own name for callers that ask for the POSIX-locale reading.
    static std::optional<QDateTime> iSO8601UTCDate(const QString& text);
    // The date rule of typed replies. Throws JsonDecodingError "Cannot decode date string <text>".
    static QDateTime decode(const QJsonValue& json);
};
