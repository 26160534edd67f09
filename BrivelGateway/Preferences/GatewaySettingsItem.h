#pragma once

#include <QList>
#include <QString>

// The categories of the preferences window's sidebar, in the order it lists them.
enum class GatewaySettingsItem { account, listener, brivelCloud };

namespace GatewaySettingsItems {

// Every item, in sidebar order.
QList<GatewaySettingsItem> all();
QString rawValue(GatewaySettingsItem item);
QString title(GatewaySettingsItem item);
// The name of the item's symbol (GatewaySymbols).
QString systemImage(GatewaySettingsItem item);

} // namespace GatewaySettingsItems
