/*
 * Builds the application's dark palette and the segmented-button style sheet from the dark panel
 * colour, and sets the palette, with the custom style, on the application. Colours with opacity
 * are first flattened onto the panel by onPanel, so the palette and the style sheet only get
 * opaque colours. apply belongs before the first window and sets the style before the palette.
 */
#include "BrivelGateway/WindowKit/GatewayLook.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayStyle.h"

#include <QApplication>

namespace GatewayLook {

namespace {

// A colour at the given opacity, flattened onto the dark panel: the style blends nothing itself.
QColor onPanel(const QColor& color, qreal opacity)
{
    const QColor panel = GatewayColors::darkPanel();
    // Each channel is blended linearly from the panel towards the colour, and the result is opaque
    // because the colour's own alpha is ignored. Example: a panel channel of 0.1 with white at
    // 0.92 gives 0.1 + 0.9 × 0.92 = 0.928.
    return QColor::fromRgbF(float(panel.redF() + (color.redF() - panel.redF()) * opacity),
                            float(panel.greenF() + (color.greenF() - panel.greenF()) * opacity),
                            float(panel.blueF() + (color.blueF() - panel.blueF()) * opacity));
}

} // namespace

QPalette palette()
{
    const QColor panel = GatewayColors::darkPanel();
    const QColor text = onPanel(Qt::white, 0.92);
    const QColor dimText = onPanel(Qt::white, 0.45);
    QPalette palette(text, panel);   // fills every role of every group from these two
    // Every group is set explicitly. Disabled differs only in dimmed text, a flatter button and a
    // grey highlight. lighter(n) scales the panel's value by n/100, and darker(n) divides it by
    // n/100.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, panel);
        palette.setColor(group, QPalette::Base, panel.lighter(118));
        palette.setColor(group, QPalette::AlternateBase, panel.lighter(128));
        palette.setColor(group, QPalette::Button, panel.lighter(disabled ? 115 : 140));
        palette.setColor(group, QPalette::Light, panel.lighter(190));
        palette.setColor(group, QPalette::Midlight, panel.lighter(160));
        palette.setColor(group, QPalette::Mid, panel.lighter(130));
        palette.setColor(group, QPalette::Dark, panel.darker(140));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::WindowText, disabled ? dimText : text);
        palette.setColor(group, QPalette::Text, disabled ? dimText : text);
        palette.setColor(group, QPalette::ButtonText, disabled ? dimText : text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, onPanel(Qt::white, 0.6));
        palette.setColor(group, QPalette::Highlight, disabled ? panel.lighter(160) : GatewayColors::blue().darker(145));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, panel.lighter(140));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Link, GatewayColors::cyan());
        palette.setColor(group, QPalette::LinkVisited, GatewayColors::cyan().lighter(120));
    }
    return palette;
}

void apply(QApplication& application)
{
    // The desktop's style would draw its own colours over ours in places; this one draws the palette.
    QApplication::setStyle(new GatewayStyle);   // owned by the application
    // This comes after the style because changing the application style resets the palette to the
    // style's own, so the other order would lose these colours.
    application.setPalette(palette());
}

QColor chosenSegment()
{
    // Dark enough for white text (4.5:1), light enough to stand out from the panel (3:1).
    return GatewayColors::blue().darker(132);
}

QString segmentedButtonsStyleSheet()
{
    const QColor panel = GatewayColors::darkPanel();
    // name() writes #rrggbb without alpha, hence the flattened colours; %4 fills both the checked
    // background and its border.
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 5px 14px; }"
                          " QPushButton:checked { color: #ffffff; background: %4; border-color: %4; }"
                          " QPushButton:disabled { color: %5; }")
        .arg(onPanel(Qt::white, 0.88).name(), panel.name(), panel.lighter(190).name(),
             chosenSegment().name(), onPanel(Qt::white, 0.4).name());
}

} // namespace GatewayLook
