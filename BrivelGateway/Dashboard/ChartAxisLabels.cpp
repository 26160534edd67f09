/*
 * Computes and paints the chart's two axes. The y axis turns maxValue into tickCount evenly
 * spaced, rounded counts from the top down, formats them and stacks them in a column. The x axis
 * spreads times evenly over the span of the buckets and formats each for the timeframe. Each time
 * gets an equal share of the row, the outer two aligned to the row's ends. Both axes share one
 * font and colour through useAxisStyle.
 */
#include "BrivelGateway/Dashboard/ChartAxisLabels.h"

#include "BrivelGateway/App/FormattedCount.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/Dashboard/ChartTimeLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QFont axisFont()
{
    return GatewayFonts::system(11, QFont::Medium);
}

void useAxisStyle(QPainter& painter)
{
    painter.setFont(axisFont());
    painter.setPen(GatewayColors::white(0.65));
}

} // namespace

QList<qint64> ChartYAxisLabels::tickValues() const
{
    QList<qint64> values;
    // At least one step, so a tickCount of 1 yields maxValue alone instead of dividing by zero,
    // and a tickCount of 0 yields nothing. Example: maxValue 7 with 6 ticks gives 7, 6, 4, 3, 1, 0
    // after rounding.
    const int steps = std::max(tickCount - 1, 1);
    for (int i = 0; i < tickCount; ++i)
        values << static_cast<qint64>(std::round(static_cast<double>(maxValue) * (steps - i) / steps));
    return values;
}

QStringList ChartYAxisLabels::texts(const QLocale& locale) const
{
    QStringList made;
    for (const qint64 value : tickValues())
        made << formattedCount(value, locale);
    return made;
}

void ChartYAxisLabels::paint(QPainter& painter, const QRectF& column) const
{
    useAxisStyle(painter);
    const QStringList labels = texts();
    const double lineHeight = QFontMetricsF(axisFont()).height();
    // The first label at the top, the last at the bottom, equal gaps between.
    const double pitch = labels.size() > 1 ? std::max(column.height() - lineHeight, 0.0) / double(labels.size() - 1) : 0;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QRectF slot(column.left(), column.top() + double(i) * pitch, column.width(), lineHeight);
        painter.drawText(slot, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, labels[i]);
    }
}

QList<QDateTime> ChartXAxisLabels::dates() const
{
    // At least two labels, at most one per bucket. Example: 10 buckets and a labelCount of 5 give
    // 5, 3 buckets give 3, and 0, 1 or 2 buckets give 2.
    const int count = valuesCount <= 2 ? 2 : std::max(std::min(valuesCount, labelCount), 2);
    // The span runs from the first bucket's start to the last's, or one bucket long when there is
    // one bucket or none. Example: 24 buckets of 3600 s span 82800 s, and 5 labels fall at 0,
    // 20700, 41400, 62100 and 82800 s.
    const double span = bucketDuration * std::max(valuesCount - 1, 1);
    QList<QDateTime> made;
    // The labels stand at equal shares of the row, so each names the time at its share of the span;
    // a label moved to the nearest bucket start would misstate where it stands.
    for (int i = 0; i < count; ++i)
        made << windowStart.addMSecs(std::llround(span * i / (count - 1) * 1000.0));
    return made;
}

QStringList ChartXAxisLabels::texts(const QLocale& locale) const
{
    QStringList made;
    for (const QDateTime& date : dates())
        made << chartTimeText(date, timeframe, locale);
    return made;
}

QList<ChartXAxisLabels::Placement> ChartXAxisLabels::placements(const QRectF& row) const
{
    const qsizetype count = dates().size();
    // dates() never returns fewer than two, so each share is at most half the row.
    const double share = row.width() / double(count);
    QList<Placement> made;
    for (qsizetype i = 0; i < count; ++i) {
        const Qt::Alignment across = i == 0 ? Qt::AlignLeft : i == count - 1 ? Qt::AlignRight : Qt::AlignHCenter;
        made.append({QRectF(row.left() + double(i) * share, row.top(), share, row.height()), across});
    }
    return made;
}

void ChartXAxisLabels::paint(QPainter& painter, const QRectF& row) const
{
    useAxisStyle(painter);
    const QStringList labels = texts();
    const QList<Placement> placed = placements(row);
    for (qsizetype i = 0; i < labels.size(); ++i)
        painter.drawText(placed[i].slot, placed[i].alignment | Qt::AlignVCenter | Qt::TextDontClip, labels[i]);
}
