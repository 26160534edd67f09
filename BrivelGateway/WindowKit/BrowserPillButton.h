#pragma once

#include "BrivelGateway/WindowKit/DashboardButtons.h"

// The buttons of the study browsers: a symbol and a title side by side in semibold on a rounded pill.
// Dimmed while disabled.
class BrowserPillButton : public DashboardButton {
    Q_OBJECT
public:
    enum class Tone {
        destructive,   // red, outlined
        plain,         // white, outlined
        accent,        // white on blue: the screen's main action
        quiet,         // a smaller white title on a faint fill, no outline: an action inside a panel
    };

    BrowserPillButton(const QString& title, const QString& icon, Tone tone, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void dimWhenDisabled();
};
