/*
 * Gives each sorting value the text sent for it: "Time" or "Unread".
 */
#include "BrivelAPI/api/MagicLinkAPI/BrvChatMessageGroupSorting.h"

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
