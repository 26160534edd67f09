#include "BrivelGateway/App/GatewayAlerts.h"

#include <QLabel>
#include <QPushButton>

namespace {

class MessageBoxAlerts final : public GatewayAlerts {
public:
    int runModal(const Alert& alert) override
    {
        const std::unique_ptr<QMessageBox> box = messageBox(alert);
        box->exec();
        return static_cast<int>(box->buttons().indexOf(box->clickedButton()));
    }

    void showAbout(const QString& title, const QString& text) override
    {
        QMessageBox::about(nullptr, title, text);
    }
};

} // namespace

std::unique_ptr<QMessageBox> GatewayAlerts::messageBox(const Alert& alert)
{
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(windowTitle);   // untitled, the desktop would show the program's file name
    box->setIcon(alert.style);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    // The informative text may come from elsewhere (a listener's message): shown as written.
    box->setTextFormat(Qt::PlainText);
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    // All in one role, so the box keeps them in the order they were added; the one that backs out is
    // named to the box, which then answers Escape and the window's close with it.
    QPushButton* defaultButton = nullptr;
    QPushButton* cancelButton = nullptr;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        QPushButton* button = box->addButton(alert.buttons[i], QMessageBox::AcceptRole);
        if (i == alert.defaultButton)
            defaultButton = button;
        if (i == alert.cancelButton)
            cancelButton = button;
    }
    if (defaultButton)
        box->setDefaultButton(defaultButton);
    if (cancelButton)
        box->setEscapeButton(cancelButton);
    return box;
}

GatewayAlerts& GatewayAlerts::standard()
{
    static MessageBoxAlerts alerts;
    return alerts;
}
