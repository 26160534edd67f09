#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// DICOM date and time texts read into dates and written back, and the display forms of dates in the
// family's views. A date read from a DICOM text is the first moment of that day in the system's time
// zone (midnight, or the end of a clock change at midnight); a time read alone falls on 1 January
// 2000. Month and day names follow the default locale.
class DateUtils {
public:
    DateUtils() = delete;

    // "yyyy.MM.dd", "yyyyMMdd", "yyyyMM" or "yyyy" by length (any other length reads as "yyyyMMdd");
    // none for no text, a text with "-" or one that does not match. The day's first moment in the
    // system's zone; for a day the zone skipped, the first moment after the gap.
    static std::optional<QDateTime> getDate(const std::optional<QString>& dicomDate);
    // getDate() written "dd/MM/yyyy".
    static std::optional<QString> convertDate(const std::optional<QString>& dicomDate);
    // The part before the first "." (fractions ignored) read as "HH", "HHmm", "HH:mm:ss" or "HHmmss".
    static std::optional<QDateTime> convertTime(const std::optional<QString>& dicomTime);
    // convertTime() written "HH:mm:ss".
    static std::optional<QString> convertTimeText(const std::optional<QString>& dicomTime);

    // The display forms; no date gives "-".
    static QString format(const std::optional<QDateTime>& date, const QTimeZone& timeZone);   // 2024/03/15 14:30:05
    static QString dobFormat(const std::optional<QDateTime>& date);                 // 2024/12/30, system zone
    static QString genericDateformatWithDay(const std::optional<QDateTime>& date);  // Fri, 15 Mar 2024, UTC
    static QString genericDateformat(const std::optional<QDateTime>& date);         // Mar 15, 2024, system zone
    static QString referencesDateformat(const std::optional<QDateTime>& date);      // 15 Mar, 2024, UTC
    static QString dateTimeformat(const std::optional<QDateTime>& date);            // 15 Mar 2024 - 14:30, UTC
    static QString genericDateTimeformat(const std::optional<QDateTime>& date);     // Mar 15, 2024 - 14:30, system zone
    static QString dateTimeformatCurrentTimeZone(const std::optional<QDateTime>& date);   // 15 Mar 2024 - 14:30
    static QString timeformat(const std::optional<QDateTime>& date);                // 14:30:05, system zone
    // A moment to the second in the locale's order and clock, in the system zone: "Mar 15, 2024 at
    // 2:30:05 PM" (en_US), "15 Mar 2024 at 14:30:05" (en_GB). The one form of the windows' times.
    static QString dateTimeWithSeconds(const QDateTime& moment, const QLocale& locale);

    // The year of the moment, at least four digits ("2031").
    static QString year(const QDateTime& now = QDateTime::currentDateTime());
};
