#include "BrivelAPI/api/UserAPI/BrvUserStatus.h"

const QStringList& BrvUserStatus::rawValues()
{
    static const QStringList texts{
        QStringLiteral("Active"),
        QStringLiteral("Blocked"),
        QStringLiteral("Deleted"),
    };
    return texts;
}
