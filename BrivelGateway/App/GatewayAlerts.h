#pragma once

#include "BrivelGateway/App/GatewayAlert.h"

#include <QString>
#include <QStringList>

#include <memory>

// The one way the application shell puts an alert or the About box in front of the user; a test
// gives its own and answers without a dialog. Used on the GUI thread.
class GatewayAlerts {
public:
    using Alert = GatewayAlert;

    // The title of every alert's window: the product's name, as the dashboard's window shows it.
    inline static const QString windowTitle = QStringLiteral("Brivel Gateway");

    virtual ~GatewayAlerts() = default;
    // Runs the alert modally; the index of the button chosen.
    virtual int runModal(const Alert& alert) = 0;
    // The About box with the title and the text.
    virtual void showAbout(const QString& title, const QString& text) = 0;

    // Message boxes.
    static GatewayAlerts& standard();
    // The message box standard() shows the alert in, not yet shown; its buttons() in the alert's order.
    static std::unique_ptr<QMessageBox> messageBox(const Alert& alert);
};
