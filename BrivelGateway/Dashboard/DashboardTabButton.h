#pragma once

#include "BrivelGateway/WindowKit/DashboardButtons.h"

// A tab of the dashboard's header: blue while its screen is the one shown, faint otherwise.
// Checkable; the header keeps one of them checked.
class DashboardTabButton : public DashboardButton {
    Q_OBJECT
public:
    DashboardTabButton(const QString& title, const QString& icon, QWidget* parent = nullptr);

private:
    static Look lookFor(bool selected);
};
