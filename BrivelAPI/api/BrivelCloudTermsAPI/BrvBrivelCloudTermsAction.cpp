#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAction.h"

const QStringList& BrvBrivelCloudTermsAction::rawValues()
{
    static const QStringList texts{
        QStringLiteral("Accept"),
        QStringLiteral("Decline"),
    };
    return texts;
}
