#include "KorUtils/Version.h"

#include "KorUtils/AppInfo.h"

QString Version::version()
{
    return QStringLiteral("v") + AppInfo::version() + QStringLiteral("(") + AppInfo::build() + QStringLiteral(")");
}

QString Version::systemName()
{
    return QStringLiteral("macOS");
}
