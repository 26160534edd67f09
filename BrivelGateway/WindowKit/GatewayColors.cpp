/*
 * Returns the dashboard's fixed colours, built afresh on each call. Also provides helpers that set
 * a colour's opacity, a CSS-style rgba string, and the dark panel's palette. The palette gives
 * active and inactive windows the same colours and dims text in the disabled group. Roles it
 * leaves unset keep a default QPalette's colours.
 */
#include "BrivelGateway/WindowKit/GatewayColors.h"

namespace GatewayColors {

// The system blue and red in their increased-contrast dark form: the plain ones (10, 132, 255) and
// (255, 69, 58) fall below 4.5:1 as text on the dark panel.
QColor blue()
{
    return QColor(64, 156, 255);
}

QColor green()
{
    return QColor(48, 209, 88);
}

QColor red()
{
    return QColor(255, 105, 97);
}

QColor yellow()
{
    return QColor(255, 214, 10);
}

QColor grey()
{
    return QColor(152, 152, 157);
}

QColor cyan()
{
    return QColor(100, 210, 255);
}

QColor teal()
{
    return QColor(64, 200, 224);
}

QColor orange()
{
    return QColor(255, 159, 10);
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Replaces the alpha rather than multiplying it: withOpacity(white(0.5), 0.8) gives 0.8, not
    // 0.4.
    color.setAlphaF(float(opacity));
    return color;
}

QColor white(qreal opacity)
{
    return withOpacity(Qt::white, opacity);
}

QColor black(qreal opacity)
{
    return withOpacity(Qt::black, opacity);
}

QColor brandTileTop()
{
    return QColor::fromRgbF(0.24f, 0.37f, 0.78f);
}

QColor brandTileBottom()
{
    return QColor::fromRgbF(0.18f, 0.27f, 0.58f);
}

QColor listenerRunningFill()
{
    // Deep enough that the card's white texts read on it.
    return QColor::fromRgbF(0.2f, 0.45f, 0.22f);
}

QColor listenerSwitchTint()
{
    return QColor::fromRgbF(0.35f, 0.74f, 0.37f);
}

QColor darkPanel()
{
    return QColor(36, 37, 41);
}

QColor divider()
{
    return white(0.12);
}

QString rgba(const QColor& color)
{
    // Channels are written as 0 to 255 integers and alpha as a fraction with three decimals;
    // white(0.12) gives rgba(255,255,255,0.120).
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(QString::number(color.red()), QString::number(color.green()), QString::number(color.blue()),
             QString::number(color.alphaF(), 'f', 3));
}

QPalette darkPanelPalette()
{
    QPalette palette;
    const QColor text = white(0.9);
    // Active and Inactive get the same colours, so the panel does not change when its window loses
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, darkPanel());
        // lighter scales brightness by the given percentage, so fields, alternate rows and buttons
        // each step up from the panel's colour.
        palette.setColor(group, QPalette::Base, darkPanel().lighter(115));
        palette.setColor(group, QPalette::AlternateBase, darkPanel().lighter(125));
        palette.setColor(group, QPalette::Button, darkPanel().lighter(130));
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, blue().darker(145));   // white text reads on it
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, darkPanel());
        palette.setColor(group, QPalette::ToolTipText, text);
        // A field's hint reads on the field's own fill, lighter than the panel (4.5:1).
        palette.setColor(group, QPalette::PlaceholderText, white(0.62));
    }
    // While disabled, the panel itself stays the same and only text and buttons fade, with text at
    // 40% white.
    palette.setColor(QPalette::Disabled, QPalette::Window, darkPanel());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, white(0.4));
    palette.setColor(QPalette::Disabled, QPalette::Text, white(0.4));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, white(0.4));
    palette.setColor(QPalette::Disabled, QPalette::Button, darkPanel().lighter(110));
    return palette;
}

} // namespace GatewayColors
