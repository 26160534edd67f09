#include "BrivelGateway/App/GatewayAlerts.h"

#include <QLabel>
#include <QPushButton>

namespace {

class MessageBoxAlerts final : public GatewayAlerts {
public:
    int runModal(const Alert& alert) override
    {
        QMessageBox box;
        box.setIcon(alert.style);
        box.setText(alert.messageText);
        box.setInformativeText(alert.informativeText);
        // The informative text may come from elsewhere (a listener's message): shown as written.
        box.setTextFormat(Qt::PlainText);
        if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            informative->setTextFormat(Qt::PlainText);
        QList<QAbstractButton*> buttons;
        for (const QString& text : alert.buttons)
            buttons << box.addButton(text, QMessageBox::AcceptRole);
        if (!buttons.isEmpty())
            box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
        box.exec();
        return static_cast<int>(buttons.indexOf(box.clickedButton()));
    }

    void showAbout(const QString& title, const QString& text) override
    {
        QMessageBox::about(nullptr, title, text);
    }
};

} // namespace

GatewayAlerts& GatewayAlerts::standard()
{
    static MessageBoxAlerts alerts;
    return alerts;
}
