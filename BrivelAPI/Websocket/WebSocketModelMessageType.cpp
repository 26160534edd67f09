/*
 * Gives each push-message kind the exact "type" text it has on the wire; the auto-download kind's
 * text is "AutoDownload", not its enum name.
 */
#include "BrivelAPI/Websocket/WebSocketModelMessageType.h"

const char* WebSocketModelMessageType::rawText(Value value)
{
    switch (value) {
    case brivelChatMessage:
        return "BrivelChatMessage";
    case unreadPatientSharedStudyCount:
        return "UnreadPatientSharedStudyCount";
    case userNotification:
        return "UserNotification";
    case unreadCount:
        return "UnreadCount";
    case autoDownloadAvailable:
        return "AutoDownload";
    }
    return "";
}
