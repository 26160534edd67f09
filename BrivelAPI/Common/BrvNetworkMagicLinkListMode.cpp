#include "BrivelAPI/Common/BrvNetworkMagicLinkListMode.h"

const QList<BrvNetworkMagicLinkListMode>& BrvNetworkMagicLinkListMode::allCases()
{
    static const QList<BrvNetworkMagicLinkListMode> all{sent, received, both};
    return all;
}

const char* BrvNetworkMagicLinkListMode::rawText(Value value)
{
    switch (value) {
    case sent:
        return "Sent";
    case received:
        return "Received";
    case both:
        return "Both";
    }
    return "";
}
