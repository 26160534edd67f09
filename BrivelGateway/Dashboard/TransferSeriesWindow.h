#pragma once

#include "BrivelGateway/App/TransferTimeframe.h"

#include <QDateTime>
#include <QList>

// The buckets the transfer chart shows: items received and sent per bucket, oldest first, from the
// start of the oldest bucket on.
struct TransferSeriesWindow {
    QList<qint64> received;
    QList<qint64> sent;
    TransferTimeframe timeframe = TransferTimeframe::oneDay;
    QDateTime windowStart;
    double bucketDuration = 3600;   // seconds
    bool operator==(const TransferSeriesWindow&) const = default;
};
