/*
 * Builds a checkable header tab whose look follows its checked state.
 */
#include "BrivelGateway/Dashboard/DashboardTabButton.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"

DashboardTabButton::DashboardTabButton(const QString& title, const QString& icon, QWidget* parent)
    : DashboardButton(title, icon, lookFor(false), parent)
{
    setCheckable(true);
    // Auto-exclusive among sibling buttons of the same parent, so checking one tab unchecks the
    // other.
    setAutoExclusive(true);
    // Recomputed on every toggle, including setChecked calls made by the view.
    connect(this, &QAbstractButton::toggled, this, [this](bool selected) { setLook(lookFor(selected)); });
}

DashboardButton::Look DashboardTabButton::lookFor(bool selected)
{
    // The same colour at both ends of the fill makes the tab flat rather than graded.
    const QColor fill = selected ? GatewayColors::withOpacity(GatewayColors::blue(), 0.62) : GatewayColors::white(0.08);
    return {.fontSize = 12,
            .foreground = Qt::white,
            .padding = QMargins(12, 8, 12, 8),
            .fillFrom = fill,
            .fillTo = fill,
            .stroke = GatewayColors::white(selected ? 0.28 : 0.12),
            .iconSize = 13};
}
