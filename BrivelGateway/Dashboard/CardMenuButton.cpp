/*
 * Sets up a fixed 23 by 23 tool button, the 17-point symbol plus 3 of padding on each side,
 * showing a circled ellipsis.
 */
#include "BrivelGateway/Dashboard/CardMenuButton.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"

namespace {

constexpr int symbolSize = 17;
constexpr int padding = 3;

} // namespace

CardMenuButton::CardMenuButton(QWidget* parent) : QToolButton(parent)
{
    setIcon(GatewaySymbols::icon(GatewaySymbols::ellipsisCircle, GatewayColors::white(0.86), symbolSize));
    setIconSize(QSize(symbolSize, symbolSize));
    setFixedSize(symbolSize + 2 * padding, symbolSize + 2 * padding);
    // InstantPopup opens the attached menu on press, with no hold and no separate arrow segment.
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Borderless, and without the arrow a menu button draws by default.
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0px; }"
                                 "QToolButton::menu-indicator { image: none; width: 0px; }"));
}
