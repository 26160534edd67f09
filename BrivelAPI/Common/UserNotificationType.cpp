/*
 * Maps each notification case to its raw wire text, which starts with a capital letter, for
 * RawTextEnum's lookups.
 */
#include "BrivelAPI/Common/UserNotificationType.h"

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
