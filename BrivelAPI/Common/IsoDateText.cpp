#include "BrivelAPI/Common/IsoDateText.h"

#include "KorUtils/KorUtilsError.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QRegularExpression>

std::optional<QDateTime> IsoDateText::iSO8601Date(const QString& text)
{
    // Fixed-width fields only: QDateTime's own parser would also take single digits.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // Date and time apart, so no local-time rule (a daylight-saving gap) can refuse a UTC time.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QDateTime> IsoDateText::iSO8601UTCDate(const QString& text)
{
    return iSO8601Date(text);
}

QDateTime IsoDateText::decode(const QJsonValue& json)
{
    const QString text = JsonCoding::decode<QString>(json);
    if (const std::optional<QDateTime> date = iSO8601Date(text))
        return *date;
    throw JsonDecodingError(QStringLiteral("Cannot decode date string ") + text);
}
