#pragma once

#include <QPalette>
#include <QString>

class QApplication;

// The one look of every window the gateway draws: the dark panel's colours for the whole application,
// whatever palette the desktop has, so that Preferences, the sheets, the alerts, the menus and the
// combo boxes sit with the dashboard, the popover and the wizard, and read the same on a light and
// a dark desktop. The desktop's own file dialogs keep theirs.
namespace GatewayLook {

// The palette every window starts from: complete for every colour group, so no role falls back to
// the desktop's.
QPalette palette();

// Sets the style and the palette on the application; call once, before the first window.
void apply(QApplication& application);

// The fill of a segmented control's chosen segment.
QColor chosenSegment();

// Push buttons that act as one segmented control: the chosen one filled in the accent colour, the
// others outlined, so the choice reads at a glance.
QString segmentedButtonsStyleSheet();

} // namespace GatewayLook
