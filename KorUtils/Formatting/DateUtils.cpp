/*
 * Reads DICOM date and time texts into QDateTime values and writes moments in fixed display
 * patterns. Every display form goes through written(): an absent or invalid moment gives "-", and
 * any other is moved into a zone and written with the default locale's names. inSystemZone() and
 * inUtc() fix that zone. convertDate() and convertTimeText() parse first and then format.
 * dateTimeWithSeconds() takes its order and clock from the given locale's short formats instead.
 */
#include "KorUtils/Formatting/DateUtils.h"

#include <QLocale>

namespace {

QString written(const std::optional<QDateTime>& date, const QTimeZone& zone, const QString& pattern)
{
    // An absent moment and an invalid one both give the placeholder.
    if (!date || !date->isValid())
        return QStringLiteral("-");
    return QLocale().toString(date->toTimeZone(zone), pattern);
}

QString inSystemZone(const std::optional<QDateTime>& date, const QString& pattern)
{
    return written(date, QTimeZone::systemTimeZone(), pattern);
}

QString inUtc(const std::optional<QDateTime>& date, const QString& pattern)
{
    return written(date, QTimeZone::utc(), pattern);
}

} // namespace

std::optional<QDateTime> DateUtils::getDate(const std::optional<QString>& dicomDate)
{
    // A "-" marks texts such as "2024-03-15", which are refused outright.
    if (!dicomDate || dicomDate->contains(QLatin1Char('-')))
        return std::nullopt;
    QString pattern;
    switch (dicomDate->size()) {
    case 10: pattern = QStringLiteral("yyyy.MM.dd"); break;
    // Fields missing from the pattern take Qt's defaults, so "202403" reads as 1 March 2024.
    case 6: pattern = QStringLiteral("yyyyMM"); break;
    case 4: pattern = QStringLiteral("yyyy"); break;
    // Every other length, "20240315" among them, is tried as yyyyMMdd; a text that does not fit
    // gives none below.
    default: pattern = QStringLiteral("yyyyMMdd"); break;
    }
    const QDate date = QDate::fromString(*dicomDate, pattern);
    if (!date.isValid())
        return std::nullopt;
    // The day's first moment, which is not midnight where the clocks jump forward at midnight. A day
    // the zone skipped whole (crossing the date line) has none: the first moment after the gap is the
    // start of the next day that has one.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // At most three days are tried, the given one and the two after it; if none of them has a
    // start, the result is none.
    for (QDate day = date; day <= date.addDays(2); day = day.addDays(1)) {
        const QDateTime start = day.startOfDay(zone);
        if (start.isValid())
            return start;
    }
    return std::nullopt;
}

std::optional<QString> DateUtils::convertDate(const std::optional<QString>& dicomDate)
{
    const std::optional<QDateTime> date = getDate(dicomDate);
    if (!date)
        return std::nullopt;
    return date->toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<QDateTime> DateUtils::convertTime(const std::optional<QString>& dicomTime)
{
    if (!dicomTime)
        return std::nullopt;
    // Fractions after "." are dropped: "143005.123" leaves "143005". Empty pieces are skipped, so
    // "" or "." gives none.
    const QStringList pieces = dicomTime->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const QString& piece = pieces.first();
    QString pattern;
    switch (piece.size()) {
    case 2: pattern = QStringLiteral("HH"); break;
    case 4: pattern = QStringLiteral("HHmm"); break;
    case 8: pattern = QStringLiteral("HH:mm:ss"); break;
    // Length 8 is the colon form "14:30:05". Any other length, 6 included, is read as HHmmss and
    // gives none when it does not fit.
    default: pattern = QStringLiteral("HHmmss"); break;
    }
    const QTime time = QTime::fromString(piece, pattern);
    if (!time.isValid())
        return std::nullopt;
    // The time needs some date to become a QDateTime; convertTimeText() writes only the time part
    // back.
    return QDateTime(QDate(2000, 1, 1), time, QTimeZone::systemTimeZone());
}

std::optional<QString> DateUtils::convertTimeText(const std::optional<QString>& dicomTime)
{
    const std::optional<QDateTime> time = convertTime(dicomTime);
    if (!time)
        return std::nullopt;
    return time->toString(QStringLiteral("HH:mm:ss"));
}

QString DateUtils::format(const std::optional<QDateTime>& date, const QTimeZone& timeZone)
{
    return written(date, timeZone, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString DateUtils::dobFormat(const std::optional<QDateTime>& date)
{
    return inSystemZone(date, QStringLiteral("yyyy/MM/dd"));
}

QString DateUtils::genericDateformatWithDay(const std::optional<QDateTime>& date)
{
    return inUtc(date, QStringLiteral("ddd, d MMM yyyy"));
}

QString DateUtils::genericDateformat(const std::optional<QDateTime>& date)
{
    return inSystemZone(date, QStringLiteral("MMM d, yyyy"));
}

QString DateUtils::referencesDateformat(const std::optional<QDateTime>& date)
{
    return inUtc(date, QStringLiteral("d MMM, yyyy"));
}

QString DateUtils::dateTimeformat(const std::optional<QDateTime>& date)
{
    return inUtc(date, QStringLiteral("d MMM yyyy - HH:mm"));
}

QString DateUtils::genericDateTimeformat(const std::optional<QDateTime>& date)
{
    return inSystemZone(date, QStringLiteral("MMM d, yyyy - HH:mm"));
}

QString DateUtils::dateTimeformatCurrentTimeZone(const std::optional<QDateTime>& date)
{
    return inSystemZone(date, QStringLiteral("d MMM yyyy - HH:mm"));
}

QString DateUtils::timeformat(const std::optional<QDateTime>& date)
{
    return inSystemZone(date, QStringLiteral("HH:mm:ss"));
}

QString DateUtils::dateTimeWithSeconds(const QDateTime& moment, const QLocale& locale)
{
    // Converted to local time first, so the date and the clock below are both in the system zone.
    const QDateTime local = moment.toLocalTime();
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = dateFormat.indexOf(QLatin1Char('M'));
    const qsizetype day = dateFormat.indexOf(QLatin1Char('d'));
    // en_US "M/d/yy" has M before d, so the month comes first; en_GB "dd/MM/yyyy" has d first. A
    // short format that lacks either letter falls to day-first.
    const bool monthFirst = month >= 0 && day >= 0 && month < day;
    const QString date = locale.toString(local.date(), monthFirst ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy"));
    // An "a" or "A" (the am/pm marker) in the locale's short time format picks the 12-hour clock.
    const bool twelveHour = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
    const QString clock = locale.toString(local.time(), twelveHour ? QStringLiteral("h:mm:ss AP") : QStringLiteral("HH:mm:ss"));
    return date + QStringLiteral(" at ") + clock;
}

QString DateUtils::year(const QDateTime& now)
{
    // Zero-padded to four digits: year 987 gives "0987", and years past 9999 keep all their
    // digits.
    return QString::asprintf("%04d", now.date().year());
}
