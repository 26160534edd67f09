#include "BrivelAPI/Common/UserNotificationType.h"

const QStringList& UserNotificationType::rawValues()
{
    static const QStringList texts{
        QStringLiteral("BrivelLinkNew"),
        QStringLiteral("BrivelLinkDeleted"),
        QStringLiteral("LowStorage"),
        QStringLiteral("ChatMessageNew"),
    };
    return texts;
}
