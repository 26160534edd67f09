#include "BrivelAPI/api/UserAPI/BrvUserStatus.h"

const QList<BrvUserStatus>& BrvUserStatus::allCases()
{
    static const QList<BrvUserStatus> all{active, blocked, deleted};
    return all;
}

const char* BrvUserStatus::rawText(Value value)
{
    switch (value) {
    case active:
        return "Active";
    case blocked:
        return "Blocked";
    case deleted:
        return "Deleted";
    }
    return "";
}
