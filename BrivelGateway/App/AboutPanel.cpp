/*
 * Builds the About text, the name then version and build on a second line, and shows it through
 * GatewayAlerts.
 */
#include "BrivelGateway/App/AboutPanel.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "KorUtils/AppInfo.h"

namespace AboutPanel {

QString text()
{
    return QStringLiteral("Brivel Gateway\nVersion %1 (%2)").arg(AppInfo::version(), AppInfo::build());
}

void show()
{
    GatewayAlerts::standard().showAbout(title, text());
}

} // namespace AboutPanel
