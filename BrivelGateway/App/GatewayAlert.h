#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

// An alert that the application shell shows modally: its texts and its buttons, the first the
// default one.
struct GatewayAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
    QMessageBox::Icon style = QMessageBox::Warning;

    bool operator==(const GatewayAlert&) const = default;
};
