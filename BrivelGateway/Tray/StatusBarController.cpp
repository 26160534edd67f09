/*
 * Puts the cloud icon in the system tray and shows a popup holding the menu view beside it on a
 * plain click. The popup is a Qt::Popup, so a click outside closes it by itself. The event filter
 * stamps such closes with the clock, and togglePopover ignores a toggle within reopenGuard after
 * one, since that click landed on the icon. closePopover sets m_closing around its own close and
 * clears the stamp, so its closes are never counted.
 */
#include "BrivelGateway/Tray/StatusBarController.h"

#include "BrivelGateway/Tray/BrivelGatewayMenuView.h"
#include "BrivelGateway/Tray/BrivelGatewayMenuViewModel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// The application's cloud in white with a thin dark edge, so that it shows on light and dark panels alike.
QIcon trayIcon()
{
    const QString cloud = QStringLiteral(":/brivelGatewayCloud.fill.svg");
    constexpr int size = 16;
    constexpr int cloudSize = size - 2;
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        // Each pass paints one resolution: 16×16 device pixels at ratio 1 and 32×32 at ratio 2,
        // both 16 logical pixels across.
        QPixmap picture(int(size * ratio), int(size * ratio));
        picture.fill(Qt::transparent);
        picture.setDevicePixelRatio(ratio);
        {
            QPainter painter(&picture);
            const QPixmap edge =
                GatewaySymbols::tintedPicture(cloud, GatewayColors::withOpacity(Qt::black, 0.3), cloudSize, ratio);
            // The dark cloud drawn one pixel left, right, above and below the white one's (1, 1)
            // spot leaves a thin rim around it.
            for (const QPointF offset : {QPointF(0, 1), QPointF(2, 1), QPointF(1, 0), QPointF(1, 2)})
                painter.drawPixmap(offset, edge);
            painter.drawPixmap(QPointF(1, 1), GatewaySymbols::tintedPicture(cloud, Qt::white, cloudSize, ratio));
        }
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace

StatusBarController::StatusBarController(QObject* parent)
    : StatusBarController(std::make_unique<BrivelGatewayMenuViewModel>(), {}, parent)
{
}

StatusBarController::StatusBarController(std::unique_ptr<BrivelGatewayMenuViewModel> model, Clock clock, QObject* parent)
    : QObject(parent),
      m_model(std::move(model)),
      m_clock(std::move(clock)),
      m_statusItem(std::make_unique<QSystemTrayIcon>()),
      m_popover(std::make_unique<QWidget>(nullptr, Qt::Popup))
{
    m_popover->setFixedSize(popoverSize);
    // The click that closes the popover is not handed on to the icon under it, which would open it again.
    m_popover->setAttribute(Qt::WA_NoMouseReplay);
    m_popover->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_popover.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new BrivelGatewayMenuView(*m_model, m_popover.get());
    layout->addWidget(m_view);

    m_statusItem->setIcon(trayIcon());
    m_statusItem->setToolTip(m_model->trayToolTip());
    connect(m_model.get(), &BrivelGatewayMenuViewModel::changed, this,
            [this] { m_statusItem->setToolTip(m_model->trayToolTip()); });
    connect(m_model.get(), &BrivelGatewayMenuViewModel::dismissRequested, this, &StatusBarController::closePopover);
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });
    m_statusItem->show();
}

StatusBarController::~StatusBarController()
{
    // The popover is destroyed with the other members after this body; removing the filter first
    // keeps events it sends while torn down away from this controller.
    m_popover->removeEventFilter(this);
}

std::chrono::steady_clock::time_point StatusBarController::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

bool StatusBarController::isPopoverShown() const
{
    return m_popover->isVisible();
}

bool StatusBarController::eventFilter(QObject* watched, QEvent* event)
{
    // A Hide not caused by closePopover is the popup closing itself, usually on an outside click;
    // the time is kept for togglePopover, and the event is never consumed.
    if (watched == m_popover.get() && event->type() == QEvent::Hide && !m_closing)
        m_closedElsewhereAt = now();
    return QObject::eventFilter(watched, event);
}

void StatusBarController::closePopover()
{
    m_closing = true;
    m_popover->close();
    m_closing = false;
    m_closedElsewhereAt.reset();
}

void StatusBarController::togglePopover()
{
    if (isPopoverShown()) {
        closePopover();
        return;
    }
    // Example: a click on the icon closes the open popup at 1000 ms as an outside click, then its
    // Trigger arrives at 1120 ms. Since 120 < 300, nothing opens and the stamp is cleared, so the
    // next click opens it.
    if (m_closedElsewhereAt && now() - *m_closedElsewhereAt < reopenGuard) {
        m_closedElsewhereAt.reset();
        return;
    }
    const QRect icon = m_statusItem->geometry();
    const QPoint cursor = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(icon.isValid() ? icon.center() : cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen the area is an empty rectangle, and popoverGeometry then skips the clamping.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    m_popover->setGeometry(popoverGeometry(popoverSize, icon, cursor, available));
    m_popover->show();
    m_popover->raise();
    m_popover->activateWindow();
    m_model->appear();
}

QRect StatusBarController::popoverGeometry(QSize size, QRect icon, QPoint cursor, QRect available)
{
    const QRect anchor = icon.isValid() ? icon : QRect(cursor, QSize(1, 1));
    const bool inLowerHalf = available.isValid() && anchor.center().y() > available.center().y();
    QRect placed(QPoint(anchor.center().x() - size.width() / 2, 0), size);
    if (inLowerHalf)
        placed.moveBottom(anchor.top() - 1);
    else
        placed.moveTop(anchor.bottom() + 1);
    if (!available.isValid())
        return placed;
    // Example: size 340×500, icon (1000, 0, 22×22), area (0, 25, 1920×1055). The anchor's centre
    // (1010, 10) lies above the area's centre y 552, so top becomes 22 and left 840. Clamping
    // keeps left within 0…1580 and lifts top to 25. std::max keeps each upper bound at or above
    // its lower, so a popover larger than the area sticks to its left or top edge.
    placed.moveLeft(std::clamp(placed.left(), available.left(), std::max(available.left(), available.right() - size.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), available.top(), std::max(available.top(), available.bottom() - size.height() + 1)));
    return placed;
}
