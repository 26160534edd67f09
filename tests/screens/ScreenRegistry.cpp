/*
 * Collects the screen states each screen file registers through a static ScreenRegistration into
 * one list for the whole process, and shows application alerts as message boxes.
 */
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/App/GatewayAlerts.h"

#include <QMessageBox>

std::vector<ScreenState>& ScreenRegistry::all()
{
    static std::vector<ScreenState> states;   // made on first use: registrations run before main()
    return states;
}

ScreenRegistration::ScreenRegistration(std::vector<ScreenState> states)
{
    for (ScreenState& state : states)
        ScreenRegistry::all().push_back(std::move(state));
}

ShownScreen showAlert(const GatewayAlert& alert)
{
    std::shared_ptr<QMessageBox> box = GatewayAlerts::messageBox(alert);
    box->show();
    // The shared pointer keeps the box alive; the raw pointer is the window to photograph.
    return {box, box.get()};
}
