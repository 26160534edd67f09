/*
 * Maps each category case to its raw text, which is the case name unchanged. A value outside the
 * enum gives an empty string.
 */
#include "BrivelGateway/Log/GatewayLogCategory.h"

const char* GatewayLogCategory::rawText(Value value)
{
    switch (value) {
    case listener:
        return "listener";
    case receive:
        return "receive";
    case send:
        return "send";
    case uploadQueue:
        return "uploadQueue";
    case brivelCloud:
        return "brivelCloud";
    case updater:
        return "updater";
    }
    return "";
}
