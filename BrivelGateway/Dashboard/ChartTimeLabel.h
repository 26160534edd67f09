#pragma once

#include "BrivelGateway/App/TransferTimeframe.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// How the chart writes a bucket's time: hours and minutes for the short timeframes, the weekday
// with the time for a week, the month and day for a month. The template is written the way the
// locale orders and punctuates those fields.
QString chartTimeTemplate(TransferTimeframe timeframe);

// The template made into the locale's own pattern ("MMM d" becomes "d. MMM" in German).
QString localizedDatePattern(const QString& dateTemplate, const QLocale& locale = QLocale());

// The date in local time, for the timeframe, in the locale.
QString chartTimeText(const QDateTime& date, TransferTimeframe timeframe, const QLocale& locale = QLocale());
