#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAction.h"

const QList<BrvBrivelCloudTermsAction>& BrvBrivelCloudTermsAction::allCases()
{
    static const QList<BrvBrivelCloudTermsAction> all{accept, decline};
    return all;
}

const char* BrvBrivelCloudTermsAction::rawText(Value value)
{
    switch (value) {
    case accept:
        return "Accept";
    case decline:
        return "Decline";
    }
    return "";
}
