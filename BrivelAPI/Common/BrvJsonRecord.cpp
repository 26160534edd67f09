/*
 * Decodes and encodes dates by their wire rule. Whole-second dates go through IsoDateText, and
 * millisecond dates go through a strict local pattern. Both forms are written in UTC.
 */
#include "BrivelAPI/Common/BrvJsonRecord.h"

#include "BrivelAPI/Common/IsoDateText.h"

#include "KorUtils/KorUtilsError.h"

#include <QRegularExpression>

namespace {

// Only the exact form yyyy-MM-ddTHH:mm:ss.zzzZ passes. The pattern checks the field widths, and
// QDate and QTime then reject impossible values, such as a month of 13, which fits the pattern.
std::optional<QDateTime> millisecondsDate(const QString& text)
{
    // Fixed-width fields only, as the whole-seconds rule.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    // Characters 11 to 22 are HH:mm:ss.zzz: 12 characters after the T at index 10, leaving the
    // trailing Z at index 23 out.
    const QTime time = QTime::fromString(text.mid(11, 12), QStringLiteral("HH:mm:ss.zzz"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

QDateTime BrvJsonRecord::decodeDate(const QJsonValue& json, BrvDateRule rule)
{
    switch (rule) {
    case BrvDateRule::wholeSecondsUtc:
        return IsoDateText::decode(json);
    case BrvDateRule::millisecondsUtc: {
        const QString text = JsonCoding::decode<QString>(json);
        if (const std::optional<QDateTime> date = millisecondsDate(text))
            return *date;
        throw JsonDecodingError(QStringLiteral("Cannot decode date string ") + text);
    }
    }
    // Reached only for a rule value outside the enumeration's cases, such as one cast from an
    // integer.
    throw JsonDecodingError(QStringLiteral("Unknown date rule."));
}

QJsonValue BrvJsonRecord::encodeDate(const QDateTime& date, BrvDateRule rule)
{
    switch (rule) {
    case BrvDateRule::wholeSecondsUtc:
        // Both forms convert to UTC before formatting, so a local time is shifted first and the
        // literal Z suffix stays correct.
        return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    case BrvDateRule::millisecondsUtc:
        return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    }
    // A rule outside the enumeration's cases yields an undefined JSON value.
    return {};
}
