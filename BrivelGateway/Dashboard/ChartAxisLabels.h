#pragma once

#include "BrivelGateway/App/TransferTimeframe.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QStringList>

class QPainter;

// The count axis left of the plot: tickCount counts from maxValue at the top down to 0 at the
// bottom, right-aligned, level with the grid's horizontal lines.
struct ChartYAxisLabels {
    qint64 maxValue = 5;
    int tickCount = 6;

    QList<qint64> tickValues() const;
    QStringList texts(const QLocale& locale = QLocale()) const;
    void paint(QPainter& painter, const QRectF& column) const;
};

// The time axis under the plot: up to labelCount times in even steps from the oldest bucket's start
// to the newest's, each in an equal share of the row: the first left-aligned, the last right-aligned,
// the others centred in their share.
struct ChartXAxisLabels {
    struct Placement {
        QRectF slot;
        Qt::Alignment alignment;
        bool operator==(const Placement&) const = default;
    };

    int valuesCount = 0;
    int labelCount = 5;
    TransferTimeframe timeframe = TransferTimeframe::oneDay;
    QDateTime windowStart;
    double bucketDuration = 3600;   // seconds

    QList<QDateTime> dates() const;
    QStringList texts(const QLocale& locale = QLocale()) const;
    QList<Placement> placements(const QRectF& row) const;
    void paint(QPainter& painter, const QRectF& row) const;
};
