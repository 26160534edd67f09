/*
 * Turns the values stored for the local rows into the texts they show: texts trimmed, sync states
 * named, counts clamped.
 */
#include "BrivelGateway/Browsers/LocalRowDisplay.h"

#include <algorithm>

namespace LocalRowDisplay {

QString text(const QString& stored)
{
    // Whitespace alone counts as missing: "   " trims to empty and shows "--".
    const QString trimmed = stored.trimmed();
    return trimmed.isEmpty() ? missingText : trimmed;
}

QString syncState(qint64 stored)
{
    switch (stored) {
    case 3:
        return QStringLiteral("Syncing");
    case 2:
        return QStringLiteral("Failed");
    case 1:
        return QStringLiteral("Synced");
    default:
        return QStringLiteral("Not Synced");
    }
}

qint64 count(qint64 stored)
{
    // A negative stored count, say -1, shows as 0.
    return std::max<qint64>(stored, 0);
}

} // namespace LocalRowDisplay
