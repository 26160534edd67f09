#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

// An alert that the application shell shows modally: its texts and its buttons, the first the
// default one unless another is named.
struct GatewayAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
    QMessageBox::Icon style = QMessageBox::Warning;
    qsizetype defaultButton = 0;   // the one Return presses

    bool operator==(const GatewayAlert&) const = default;
};
