/*
 * Rounds the larger of the two transfer series' highest counts up to a round number for the top of
 * the chart's scale.
 */
#include "BrivelGateway/Dashboard/ChartScale.h"

#include <algorithm>
#include <cmath>

qint64 niceMaximum(qint64 value)
{
    // A value of 37 gives power 10, ratio 3.7 and multiple 5, so the result is 50. Values below 5
    // are raised to 5 first, so 0 gives 5.
    const double x = static_cast<double>(std::max<qint64>(value, 5));
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    const double ratio = x / power;
    const double multiple = ratio <= 1 ? 1 : ratio <= 2 ? 2 : ratio <= 5 ? 5 : 10;
    return static_cast<qint64>(std::llround(power * multiple));
}

qint64 chartScaleMaximum(const QList<qint64>& received, const QList<qint64>& sent)
{
    qint64 largest = 0;
    for (const QList<qint64>* series : {&received, &sent}) {
        // An empty series is skipped, because max_element would return end and that cannot be
        // dereferenced.
        if (!series->isEmpty())
            largest = std::max(largest, *std::max_element(series->begin(), series->end()));
    }
    return niceMaximum(largest);
}
