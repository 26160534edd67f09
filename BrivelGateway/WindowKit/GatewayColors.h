#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

// The fixed colours of the gateway's own surfaces, in one place: the named system colours in their
// dark form (the popover is always dark), the brand and listener colours, and the dark panel's palette.
namespace GatewayColors {

QColor blue();
QColor green();
QColor red();
QColor yellow();
QColor grey();
QColor cyan();
QColor teal();
QColor orange();

// A colour at the given opacity, 0 to 1.
QColor withOpacity(QColor color, qreal opacity);
QColor white(qreal opacity = 1.0);
QColor black(qreal opacity = 1.0);

QColor brandTileTop();        // the header tile's gradient, top leading corner
QColor brandTileBottom();     // and bottom trailing corner
QColor listenerRunningFill(); // the listener card while the listener runs
QColor listenerSwitchTint();

QColor darkPanel();           // behind the popover's content
QColor divider();

// A colour as a style sheet writes it: "rgba(10,132,255,0.900)".
QString rgba(const QColor& color);

// White text on the dark panel, for every widget placed on it.
QPalette darkPanelPalette();

} // namespace GatewayColors
