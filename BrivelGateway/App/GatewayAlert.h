#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

// An alert that the application shell shows modally: its texts and its buttons, the first the
// default one unless another is named.
struct GatewayAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
    QMessageBox::Icon style = QMessageBox::Warning;
    qsizetype defaultButton = 0;   // the one Return presses
    // The one Escape and closing the window press; none: with a single button that one, else none.
    std::optional<qsizetype> cancelButton = std::nullopt;

    bool operator==(const GatewayAlert&) const = default;

    inline static const QString cancelTitle = QStringLiteral("Cancel");
    // A destructive choice first, then the standard Cancel, which Escape chooses.
    static GatewayAlert confirmation(const QString& title, const QString& message, const QString& primaryButton);
};
