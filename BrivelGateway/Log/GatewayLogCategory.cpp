#include "BrivelGateway/Log/GatewayLogCategory.h"

const QList<GatewayLogCategory>& GatewayLogCategory::allCases()
{
    static const QList<GatewayLogCategory> cases{listener, receive, send, uploadQueue, brivelCloud, updater};
    return cases;
}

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
