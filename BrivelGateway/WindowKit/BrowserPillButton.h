#pragma once

#include "BrivelGateway/WindowKit/DashboardButtons.h"

// The header buttons of the study browsers: a symbol and a title side by side in semibold 12 on a
// rounded, outlined pill; red for a destructive action, white for the others. Dimmed while disabled.
class BrowserPillButton : public DashboardButton {
    Q_OBJECT
public:
    enum class Tone { destructive, plain };

    BrowserPillButton(const QString& title, const QString& icon, Tone tone, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void dimWhenDisabled();
};
