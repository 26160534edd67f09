#include "BrivelAPI/Common/BrvFeaturePermissionType.h"

const QStringList& BrvFeaturePermissionType::rawValues()
{
    static const QStringList texts{
        QStringLiteral("Update"),
        QStringLiteral("Read"),
        QStringLiteral("Create"),
        QStringLiteral("Delete"),
    };
    return texts;
}
