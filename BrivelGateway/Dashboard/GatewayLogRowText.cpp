/*
 * Turns one transfer-log event into the pieces of text the log viewer shows: a time stamp, three
 * coloured badges, labelled detail lines, one line of key=value details and an error line. Each
 * function reads only the event it is given and keeps no state, so they can be called in any order
 * and from row to row.
 */
#include "BrivelGateway/Dashboard/GatewayLogRowText.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace GatewayLogRowText {

QString timeText(const QDateTime& time)
{
    // The C locale fixes the digits whatever the user's locale, and the time is turned to local
    // time first, so the stamp reads as the viewer's clock does.
    return QLocale::c().toString(time.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QList<Badge> badges(const GatewayLogEvent& event)
{
    // Only the level badge's colour depends on the event; category and outcome always get a fixed
    // blue and green.
    QColor level;
    switch (event.level.value()) {
    case GatewayLogLevel::debug:
        level = GatewayColors::withOpacity(GatewayColors::grey(), 0.82);
        break;
    case GatewayLogLevel::info:
        level = GatewayColors::withOpacity(GatewayColors::teal(), 0.88);
        break;
    case GatewayLogLevel::warning:
        level = GatewayColors::withOpacity(GatewayColors::orange(), 0.90);
        break;
    case GatewayLogLevel::error:
        level = GatewayColors::withOpacity(GatewayColors::red(), 0.90);
        break;
    }
    // Only the level is upper-cased, e.g. "warning" shows as "WARNING"; category and outcome keep
    // their raw text.
    return {{event.level.rawValue().toUpper(), level},
            {event.category.rawValue(), GatewayColors::withOpacity(GatewayColors::blue(), 0.82)},
            {event.outcome.rawValue(), GatewayColors::withOpacity(GatewayColors::green(), 0.82)}};
}

QList<DetailLine> detailLines(const GatewayLogEvent& event)
{
    QList<DetailLine> lines;
    if (event.correlationId)
        lines.append({QStringLiteral("Correlation:"), *event.correlationId});
    if (event.fileHash)
        lines.append({QStringLiteral("File:"), *event.fileHash});
    if (event.assocHash)
        lines.append({QStringLiteral("Assoc:"), *event.assocHash});
    if (event.attempt)
        lines.append({QStringLiteral("Attempt:"), QString::number(*event.attempt)});
    if (event.fileSizeBytes)
        lines.append({QStringLiteral("Size:"), QString::number(*event.fileSizeBytes) + QStringLiteral(" B")});
    return lines;
}

QString detailsText(const GatewayLogEvent& event)
{
    if (!event.details)
        return {};
    // QMap keeps its keys in ascending order already.
    QStringList pairs;
    for (auto entry = event.details->constBegin(); entry != event.details->constEnd(); ++entry)
        pairs.append(entry.key() + QLatin1Char('=') + entry.value());
    // Two spaces between pairs, e.g. details {a: 1, b: 2} give "a=1  b=2".
    return pairs.join(QStringLiteral("  "));
}

QString errorText(const GatewayLogEvent& event)
{
    if (!event.error)
        return {};
    // e.g. domain "net", code 7, message "timeout" give "Error net (7): timeout".
    return QStringLiteral("Error %1 (%2): %3")
        .arg(event.error->domain, QString::number(event.error->code), event.error->message);
}

} // namespace GatewayLogRowText
