#include "BrivelAPI/Common/BrvNetworkMagicLinkListMode.h"

const QStringList& BrvNetworkMagicLinkListMode::rawValues()
{
    static const QStringList texts{
        QStringLiteral("Sent"),
        QStringLiteral("Received"),
        QStringLiteral("Both"),
    };
    return texts;
}
