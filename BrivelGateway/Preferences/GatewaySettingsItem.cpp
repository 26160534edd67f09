/*
 * Maps each sidebar category to its raw value, its sidebar title and the name of its symbol, with
 * one switch per mapping. Each switch names every case of the enumeration, and a value outside it
 * yields an empty string.
 */
#include "BrivelGateway/Preferences/GatewaySettingsItem.h"

#include "BrivelGateway/WindowKit/GatewaySymbols.h"

namespace GatewaySettingsItems {

QString rawValue(GatewaySettingsItem item)
{
    // Each raw value spells its case name exactly.
    switch (item) {
    case GatewaySettingsItem::account:
        return QStringLiteral("account");
    case GatewaySettingsItem::listener:
        return QStringLiteral("listener");
    case GatewaySettingsItem::brivelCloud:
        return QStringLiteral("brivelCloud");
    }
    return {};
}

QString title(GatewaySettingsItem item)
{
    switch (item) {
    case GatewaySettingsItem::account:
        return QStringLiteral("Account");
    case GatewaySettingsItem::listener:
        return QStringLiteral("Listener Settings");
    case GatewaySettingsItem::brivelCloud:
        return QStringLiteral("Brivel Cloud Settings");
    }
    return {};
}

QString systemImage(GatewaySettingsItem item)
{
    switch (item) {
    case GatewaySettingsItem::account:
        return GatewaySymbols::personCropCircle;
    case GatewaySettingsItem::listener:
        return GatewaySymbols::antennaRadiowavesLeftAndRight;
    case GatewaySettingsItem::brivelCloud:
        return GatewaySymbols::cloudFill;
    }
    return {};
}

} // namespace GatewaySettingsItems
