#include "BrivelAPI/Common/UserNotificationType.h"

const QList<UserNotificationType>& UserNotificationType::allCases()
{
    static const QList<UserNotificationType> all{brivelLinkNew, brivelLinkDeleted, lowStorage, chatMessageNew};
    return all;
}

const char* UserNotificationType::rawText(Value value)
{
    switch (value) {
    case brivelLinkNew:
        return "BrivelLinkNew";
    case brivelLinkDeleted:
        return "BrivelLinkDeleted";
    case lowStorage:
        return "LowStorage";
    case chatMessageNew:
        return "ChatMessageNew";
    }
    return "";
}
