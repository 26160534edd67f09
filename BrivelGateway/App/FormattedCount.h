#pragma once

#include <QLocale>
#include <QString>

// A count as the windows show it: a decimal number with the locale's grouping separators, or the
// plain digits when the locale gives no text.
QString formattedCount(qint64 count, const QLocale& locale = QLocale());
