#pragma once

#include "KorUtils/MetaEnumCases.h"

#include <QList>
#include <QString>

// A namespace of its own gives the enumeration the meta information its cases are read from.
namespace GatewaySettingsItems {
Q_NAMESPACE

// The categories of the preferences window's sidebar, in the order it lists them.
enum class Item { account, listener, brivelCloud };
Q_ENUM_NS(Item)

} // namespace GatewaySettingsItems

using GatewaySettingsItem = GatewaySettingsItems::Item;

namespace GatewaySettingsItems {

// Every item, in sidebar order.
inline const QList<GatewaySettingsItem>& all()
{
    return metaEnumCases<GatewaySettingsItem>();
}
QString rawValue(GatewaySettingsItem item);
QString title(GatewaySettingsItem item);
// The name of the item's symbol (GatewaySymbols).
QString systemImage(GatewaySettingsItem item);

} // namespace GatewaySettingsItems
