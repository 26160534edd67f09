/*
 * Gives each status its text; a value outside the three cases yields an empty string.
 */
#include "BrivelAPI/api/UserAPI/BrvUserStatus.h"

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
