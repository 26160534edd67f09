#include "BrivelGateway/WindowKit/BrowserPillButton.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

namespace {

DashboardButton::Look lookOf(BrowserPillButton::Tone tone)
{
    const bool destructive = tone == BrowserPillButton::Tone::destructive;
    const QColor base = destructive ? GatewayColors::red() : QColor(Qt::white);
    const QColor fill = GatewayColors::withOpacity(base, destructive ? 0.10 : 0.08);
    return {.fontSize = 12,
            .foreground = GatewayColors::withOpacity(base, destructive ? 1.0 : 0.9),
            .padding = QMargins(10, 6, 10, 6),
            .fillFrom = fill,
            .fillTo = fill,
            .stroke = GatewayColors::withOpacity(base, destructive ? 0.35 : 0.14),
            .iconSize = 0,
            .iconSpacing = 6};
}

} // namespace

BrowserPillButton::BrowserPillButton(const QString& title, const QString& icon, Tone tone, QWidget* parent)
    : DashboardButton(title, icon, lookOf(tone), parent)
{
    dimWhenDisabled();
}

void BrowserPillButton::changeEvent(QEvent* event)
{
    DashboardButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        dimWhenDisabled();
}

void BrowserPillButton::dimWhenDisabled()
{
    if (isEnabled()) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);   // the button takes it
    effect->setOpacity(0.45);
    setGraphicsEffect(effect);
}
