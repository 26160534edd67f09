#include "BrivelAPI/api/CasesAPI/BrvCaseUserStatus.h"

const QList<BrvCaseUserStatus>& BrvCaseUserStatus::allCases()
{
    static const QList<BrvCaseUserStatus> all{notStarted, partiallyCompleted, completed};
    return all;
}

const char* BrvCaseUserStatus::rawText(Value value)
{
    switch (value) {
    case notStarted:
        return "NotStarted";
    case partiallyCompleted:
        return "PartiallyCompleted";
    case completed:
        return "Completed";
    }
    return "";
}
