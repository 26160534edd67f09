/*
 * Formats a chart bucket's time. A skeleton chosen by timeframe is turned into the locale's
 * pattern by ICU's pattern generator, and ICU then formats it in the system time zone. When ICU
 * fails, or its fixed 128-unit buffers would not hold the text, QLocale formats it instead, with
 * the skeleton rewritten in Qt's letters.
 */
#include "BrivelGateway/Dashboard/ChartTimeLabel.h"

#include <QTimeZone>

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <memory>

namespace {

const UChar* utf16(const QString& text)
{
    // QString and UChar both hold UTF-16 code units, so the text is viewed in place; the pointer
    // is valid only while the string lives.
    return reinterpret_cast<const UChar*>(text.utf16());
}

QString fromUtf16(const UChar* text, int32_t length)
{
    return QString(reinterpret_cast<const QChar*>(text), length);
}

QByteArray icuLocaleId(const QLocale& locale)
{
    return locale.name().toLatin1();   // "en_US"; ICU falls back to its root data for names it lacks
}

// The template's fields in Qt's own letters, for when ICU gives no pattern.
QString qtFormatOf(QString dateTemplate)
{
    // HH, mm, MMM and d mean the same in both notations, so only the weekday field needs
    // rewriting.
    return dateTemplate.replace(QStringLiteral("EEE"), QStringLiteral("ddd"));
}

} // namespace

QString chartTimeTemplate(TransferTimeframe timeframe)
{
    switch (timeframe.value()) {
    case TransferTimeframe::oneHour:
    case TransferTimeframe::fourHours:
    case TransferTimeframe::oneDay:
        return QStringLiteral("HH:mm");
    case TransferTimeframe::oneWeek:
        return QStringLiteral("EEE HH:mm");
    case TransferTimeframe::oneMonth:
        return QStringLiteral("MMM d");
    }
    // Reached only by a timeframe value outside the listed cases.
    return QStringLiteral("HH:mm");
}

QString localizedDatePattern(const QString& dateTemplate, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // The unique_ptr closes the generator on every return, including the early ones.
    const std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(
        udatpg_open(icuLocaleId(locale).constData(), &status), &udatpg_close);
    // An empty result makes chartTimeText fall back to Qt.
    if (U_FAILURE(status))
        return {};
    UChar pattern[128];
    const int32_t length = udatpg_getBestPattern(generator.get(), utf16(dateTemplate), int32_t(dateTemplate.size()),
                                                 pattern, int32_t(std::size(pattern)), &status);
    // A pattern that exactly fills the buffer comes back without a terminator, and is rejected
    // like an overflow.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return {};
    return fromUtf16(pattern, length);
}

QString chartTimeText(const QDateTime& date, TransferTimeframe timeframe, const QLocale& locale)
{
    const QString dateTemplate = chartTimeTemplate(timeframe);
    const QString pattern = localizedDatePattern(dateTemplate, locale);
    if (!pattern.isEmpty()) {
        // Local time as Qt sees it, so the chart's buckets and their labels agree.
        const QString zone = QString::fromLatin1(QTimeZone::systemTimeZoneId());
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<UDateFormat, decltype(&udat_close)> formatter(
            udat_open(UDAT_PATTERN, UDAT_PATTERN, icuLocaleId(locale).constData(), zone.isEmpty() ? nullptr : utf16(zone),
                      zone.isEmpty() ? -1 : int32_t(zone.size()), utf16(pattern), int32_t(pattern.size()), &status),
            &udat_close);
        if (U_SUCCESS(status)) {
            UChar text[128];
            // UDate counts milliseconds since the epoch, so the QDateTime's value converts
            // directly.
            const int32_t length = udat_format(formatter.get(), UDate(date.toMSecsSinceEpoch()), text,
                                               int32_t(std::size(text)), nullptr, &status);
            if (U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING)
                return fromUtf16(text, length);
        }
    }
    // toLocalTime matches the system zone that ICU would have used.
    return locale.toString(date.toLocalTime(), qtFormatOf(dateTemplate));
}
