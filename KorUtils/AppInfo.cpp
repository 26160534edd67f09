/*
 * Tells which application is running by comparing the main bundle's identifier with two
 * identifiers fixed at build time, and reads the display name and version texts from that bundle's
 * values.
 */
#include "KorUtils/AppInfo.h"

#include "KorUtils/Bundle/BundleInfo.h"

namespace {

QString stringOrUnknown(const QString& key)
{
    return BundleInfo::main().string(key).value_or(QStringLiteral("Unknown"));
}

} // namespace

QString AppInfo::gatewayBundleIdentifier()
{
    return QStringLiteral(BRIVEL_BUNDLE_IDENTIFIER);
}

QString AppInfo::brivelMDBundleIdentifier()
{
    return QStringLiteral(BRIVEL_MD_BUNDLE_IDENTIFIER);
}

bool AppInfo::isBrivelGateway()
{
    // A bundle without an identifier gives an empty optional, which equals neither identifier, so
    // both checks answer false.
    return BundleInfo::main().identifier() == gatewayBundleIdentifier();
}

bool AppInfo::isBrivelMD()
{
    return BundleInfo::main().identifier() == brivelMDBundleIdentifier();
}

AppInfo::App AppInfo::app()
{
    // Any process not identified as the viewer, the gateway included, gets the other value.
    return isBrivelMD() ? App::brivelMD : App::brivelMx;
}

QString AppInfo::name()
{
    return BundleInfo::main().string(QStringLiteral("CFBundleDisplayName")).value_or(QString());
}

QString AppInfo::version()
{
    return stringOrUnknown(QStringLiteral("CFBundleShortVersionString"));
}

QString AppInfo::build()
{
    return stringOrUnknown(QStringLiteral("CFBundleVersion"));
}

QString AppInfo::regulatoryDeviceLabel()
{
    return QStringLiteral("BrivelMD medical image viewer");
}

QString AppInfo::regulatoryManufacturerLabel()
{
    return QStringLiteral("Brivel");
}
