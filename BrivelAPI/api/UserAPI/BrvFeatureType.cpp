#include "BrivelAPI/api/UserAPI/BrvFeatureType.h"

const QStringList& BrvFeatureType::rawValues()
{
    static const QStringList texts{
        QStringLiteral("Admin"),
        QStringLiteral("Cases"),
        QStringLiteral("My Profile"),
        QStringLiteral("Roles and Permissions"),
        QStringLiteral("Users"),
        QStringLiteral("Notifications"),
        QStringLiteral("Review Cases"),
        QStringLiteral("Assign Cases"),
        QStringLiteral("BrivelCloud"),
        QStringLiteral("Bug Reports"),
    };
    return texts;
}
