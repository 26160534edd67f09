/*
 * Shows a tray icon and toggles a fixed-size popup window when the icon is clicked. The popup is
 * placed at the icon's lower left or, when the tray reports no geometry, at the cursor. The
 * controller owns both and deletes them with itself.
 */
#include "BrivelGateway/App/StatusBarController.h"

#include <QCursor>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QWidget>

StatusBarController::StatusBarController(QObject* parent)
    : QObject(parent), m_statusItem(std::make_unique<QSystemTrayIcon>()), m_popover(std::make_unique<QWidget>(nullptr, Qt::Popup))
{
    m_popover->setFixedSize(340, 500);
    m_statusItem->setIcon(QIcon(QStringLiteral(":/brivelGatewayCloud.fill.svg")));
    m_statusItem->setToolTip(QStringLiteral("Brivel Gateway"));
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only the Trigger reason toggles the popup; double clicks and context-menu requests do
        // nothing here.
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });
    m_statusItem->show();
}

StatusBarController::~StatusBarController() = default;

bool StatusBarController::isPopoverShown() const
{
    return m_popover->isVisible();
}

void StatusBarController::togglePopover()
{
    if (isPopoverShown()) {
        m_popover->close();
        return;
    }
    const QRect icon = m_statusItem->geometry();
    // The tray icon's geometry can be invalid where the platform reports none, hence the fallback
    // to the cursor position.
    const QPoint anchor = icon.isValid() ? icon.bottomLeft() : QCursor::pos();
    m_popover->move(anchor);
    m_popover->show();
    // Activating the popup brings it forward to take input as soon as it shows.
    m_popover->activateWindow();
}
