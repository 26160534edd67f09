/*
 * Gives DashboardButton one of four pill looks, chosen by tone. Each look has a flat fill, with
 * the same colour at both gradient stops, and an optional outline. While the button is disabled,
 * it fades as a whole to 45% opacity. The dimming is set in the constructor and set again on each
 * enabled change, so it follows setEnabled whenever that is called.
 */
#include "BrivelGateway/WindowKit/BrowserPillButton.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

namespace {

DashboardButton::Look lookOf(BrowserPillButton::Tone tone)
{
    using Tone = BrowserPillButton::Tone;
    const QColor red = GatewayColors::red();
    const QColor blue = GatewayColors::blue();
    const QColor white = Qt::white;
    // Builds a Look whose fill is repeated as both gradient stops, with 6 points between symbol
    // and title; iconSize 0 makes the symbol as large as the font.
    const auto look = [](int fontSize, QColor foreground, QMargins padding, QColor fill, QColor stroke) {
        return DashboardButton::Look{.fontSize = fontSize,
                                     .foreground = foreground,
                                     .padding = padding,
                                     .fillFrom = fill,
                                     .fillTo = fill,
                                     .stroke = stroke,
                                     .iconSize = 0,
                                     .iconSpacing = 6};
    };
    const QMargins pill(10, 6, 10, 6);
    using GatewayColors::withOpacity;
    switch (tone) {
    case Tone::destructive:
        return look(12, red, pill, withOpacity(red, 0.10), withOpacity(red, 0.35));
    case Tone::plain:
        return look(12, withOpacity(white, 0.9), pill, withOpacity(white, 0.08), withOpacity(white, 0.14));
    case Tone::accent:
        return look(12, withOpacity(white, 0.95), pill, withOpacity(blue, 0.42), withOpacity(blue, 0.72));
    case Tone::quiet:
        // The quiet tone passes an invalid QColor as its stroke, which DashboardButton reads as no
        // outline, and uses 5 instead of 6 for the vertical padding.
        return look(11, withOpacity(white, 0.85), QMargins(10, 5, 10, 5), withOpacity(white, 0.08), QColor());
    }
    return {};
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
        // setGraphicsEffect deletes any effect already installed, so clearing it on enable removes
        // the dimming, and each disabled pass replaces the last effect instead of stacking one on
        // top of it.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);   // the button takes it
    effect->setOpacity(0.45);
    setGraphicsEffect(effect);
}
