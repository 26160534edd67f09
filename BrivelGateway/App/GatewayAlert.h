#pragma once

#include <QString>
#include <QStringList>

// A warning alert that the application shell shows modally: its texts and its buttons, the first the
// default one.
struct GatewayAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;

    bool operator==(const GatewayAlert&) const = default;
};
