#include "BrivelGateway/Dashboard/GigabytesText.h"

#include <algorithm>
#include <cmath>

QString gigabytesText(double gigabytes)
{
    const double smallest = 0.01;   // the least amount two decimals show
    if (!(gigabytes > 0) || gigabytes >= smallest)
        return QString::number(std::max(gigabytes, 0.0), 'f', 2) + QStringLiteral(" GB");
    // Below that, the largest unit in which the amount is at least one.
    double amount = gigabytes;
    for (const QString& unit : {QStringLiteral(" MB"), QStringLiteral(" KB")}) {
        amount *= 1024;
        if (amount >= 1)
            return QString::number(amount, 'f', 2) + unit;
    }
    return QString::number(std::max(std::llround(amount * 1024), 1LL)) + QStringLiteral(" B");
}
