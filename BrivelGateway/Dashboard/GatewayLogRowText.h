#pragma once

#include "BrivelGateway/Log/GatewayLogEvent.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

// How the log viewer writes one transfer-log event: its time, badges, detail lines, details and error.
namespace GatewayLogRowText {

struct Badge {
    QString text;
    QColor fill;
    bool operator==(const Badge&) const = default;
};

struct DetailLine {
    QString label;   // with its ":"
    QString value;
    bool operator==(const DetailLine&) const = default;
};

// "yyyy-MM-dd HH:mm:ss" in the local time zone, digits as written in any locale.
QString timeText(const QDateTime& time);
// The level (upper case), the category and the outcome (each as written in the log), in that order.
QList<Badge> badges(const GatewayLogEvent& event);
// Correlation, file, association, attempt and size, each only when the event has it.
QList<DetailLine> detailLines(const GatewayLogEvent& event);
// "key=value" pairs sorted by key, two spaces apart; empty without details.
QString detailsText(const GatewayLogEvent& event);
// "Error <domain> (<code>): <message>"; empty without an error.
QString errorText(const GatewayLogEvent& event);

} // namespace GatewayLogRowText
