#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointF>
#include <QString>

// The data point of the transfer chart under the pointer: which series and bucket, its count, where
// it is drawn in the plot and when its bucket starts.
struct ChartHoverPoint {
    QString id;       // "Received-3", "sent-11"
    qint64 value = 0;
    QString series;   // "Received" or "Sent"
    QColor color;
    QPointF location;
    QDateTime timestamp;
    bool operator==(const ChartHoverPoint&) const = default;
};
