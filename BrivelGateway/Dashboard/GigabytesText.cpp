#include "BrivelGateway/Dashboard/GigabytesText.h"

#include <algorithm>

QString gigabytesText(double gigabytes)
{
    return QString::number(std::max(gigabytes, 0.0), 'f', 2) + QStringLiteral(" GB");
}
