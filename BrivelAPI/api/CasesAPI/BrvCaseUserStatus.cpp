/*
 * Maps each progress value to its text, e.g. partiallyCompleted to "PartiallyCompleted".
 */
#include "BrivelAPI/api/CasesAPI/BrvCaseUserStatus.h"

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
    // Only a Value outside the enum gets here.
    return "";
}
