#include "BrivelAPI/api/MagicLinkAPI/BrvChatMessageGroupSorting.h"

const QList<BrvChatMessageGroupSorting>& BrvChatMessageGroupSorting::allCases()
{
    static const QList<BrvChatMessageGroupSorting> all{time, unread};
    return all;
}

const char* BrvChatMessageGroupSorting::rawText(Value value)
{
    switch (value) {
    case time:
        return "Time";
    case unread:
        return "Unread";
    }
    return "";
}
