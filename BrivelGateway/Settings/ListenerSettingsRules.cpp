/*
 * Parses port text digit by digit without overflow and derives an AE title's trimmed and formatted
 * forms, from which the form's hint and error checks follow. aeTitleHint returns the required or
 * invalid message exactly when aeTitleHasError is true.
 */
#include "BrivelGateway/Settings/ListenerSettingsRules.h"

#include "KorDCMCore/AETitleFormatter.h"

#include <QList>

#include <limits>

namespace ListenerSettingsRules {

std::optional<qint64> parseDecimalInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == QLatin1Char('+') || trimmed[at] == QLatin1Char('-'))) {
        negative = trimmed[at] == QLatin1Char('-');
        ++at;
    }
    // An empty text or a lone sign is not a number.
    if (at == trimmed.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range reaches one further than the positive one.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; at < trimmed.size(); ++at) {
        const char16_t character = trimmed[at].unicode();
        if (character < u'0' || character > u'9')
            return std::nullopt;
        const int digit = character - u'0';
        // Checked before multiplying so value * 10 - digit cannot overflow: with value
        // -922337203685477580 and digit 9, (lowest + 9) / 10 is -922337203685477579, so it is
        // rejected; with digit 8 the limit equals value and the result is exactly lowest.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // lowest has no positive counterpart, so "9223372036854775808" without a minus sign is
    // rejected here.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

std::optional<qint64> parsePort(const QString& portText)
{
    const std::optional<qint64> port = parseDecimalInteger(portText);
    // Unparsable text, 0, negatives and values above 65535 all give none.
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    return port;
}

QString keepNumericCharacters(const QString& text)
{
    QList<char32_t> kept;
    // toUcs4 keeps a character outside the basic plane whole, so a numeric character stored as a
    // surrogate pair is tested and kept as one.
    for (const char32_t character : text.toUcs4()) {
        if (QChar::isNumber(character))
            kept.append(character);
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}

QString trimmedAETitle(const QString& aeTitle)
{
    return aeTitle.trimmed();
}

QString formattedAETitle(const QString& aeTitle)
{
    return AETitleFormatter::format(trimmedAETitle(aeTitle));
}

std::optional<QString> aeTitleHint(const QString& aeTitle)
{
    const QString trimmed = trimmedAETitle(aeTitle);
    // The order of tests matters: empty after trimming means required, empty after formatting
    // means invalid, and an unchanged title needs no hint.
    if (trimmed.isEmpty())
        return aeTitleRequiredMessage;
    const QString formatted = formattedAETitle(aeTitle);
    if (formatted.isEmpty())
        return aeTitleInvalidMessage;
    if (formatted == trimmed)
        return std::nullopt;
    return formattedAsPrefix + formatted;
}

bool aeTitleHasError(const QString& aeTitle)
{
    // The same two tests as the first two steps of aeTitleHint, so the two functions always agree
    // on an error.
    return trimmedAETitle(aeTitle).isEmpty() || formattedAETitle(aeTitle).isEmpty();
}

} // namespace ListenerSettingsRules
