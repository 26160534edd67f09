/*
 * Formats a count with the locale's grouping, or as plain digits.
 */
#include "BrivelGateway/App/FormattedCount.h"

QString formattedCount(qint64 count, const QLocale& locale)
{
    const QString text = locale.toString(count);
    return text.isEmpty() ? QString::number(count) : text;
}
