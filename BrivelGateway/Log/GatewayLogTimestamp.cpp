/*
 * Formats and parses the transfer log's time stamps. timestampText converts a valid time to UTC
 * and prints it to whole seconds. timestampFromText checks fixed character positions and reads the
 * digits. It accepts either Z or a ±HH:mm offset, which it folds back into a UTC time.
 */
#include "BrivelGateway/Log/GatewayLogTimestamp.h"

#include "KorUtils/KorUtilsError.h"

QString timestampText(const QDateTime& timestamp)
{
    if (!timestamp.isValid())
        throw JsonEncodingError(QStringLiteral("Unable to encode an invalid date."));
    const QDateTime utc = timestamp.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // Milliseconds are not printed, so a fraction of a second is dropped rather than rounded.
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year(), date.month(), date.day(), time.hour(),
                             time.minute(), time.second());
}

namespace {

// The value of the ASCII digits text[from, from + count), or -1 when one of them is not such a digit.
int asciiNumber(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QDateTime timestampFromText(QStringView text)
{
    const auto invalid = [] { return JsonDecodingError(QStringLiteral("Expected date string to be ISO8601-formatted.")); };
    const qsizetype size = text.size();
    // Length 20 is the Z form and length 25 is the offset form, so text with fractions or with no
    // zone is refused here.
    if ((size != 20 && size != 25) || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':')
        throw invalid();
    const int year = asciiNumber(text, 0, 4);
    // A month, day or time part with a non-digit reads as -1, which makes the date or time
    // invalid.
    const QDate date(year, asciiNumber(text, 5, 2), asciiNumber(text, 8, 2));
    const QTime time(asciiNumber(text, 11, 2), asciiNumber(text, 14, 2), asciiNumber(text, 17, 2));
    // A year that is not four digits reads as -1, which QDate takes for 1 BC.
    if (year < 0 || !date.isValid() || !time.isValid())
        throw invalid();
    int offsetSeconds = 0;
    if (size == 20) {
        if (text[19] != u'Z')
            throw invalid();
    } else {
        const QChar sign = text[19];
        const int hours = asciiNumber(text, 20, 2);
        const int minutes = asciiNumber(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || text[22] != u':' || hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
            throw invalid();
        offsetSeconds = (sign == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    // Subtracting the offset gives UTC: 12:00 at +02:00 has an offset of 7200 seconds, so it
    // becomes 10:00 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}
