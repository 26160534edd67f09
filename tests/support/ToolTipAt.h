#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

// The tooltip a widget shows when the pointer rests at a point of it, or an empty text when it shows
// none. A tooltip still up from before is closed first: a hidden one lingers for a moment.
inline QString toolTipAt(QWidget& widget, const QPoint& position)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel"))
            window->hide();
    }
    QHelpEvent help(QEvent::ToolTip, position, widget.mapToGlobal(position));
    QApplication::sendEvent(&widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
