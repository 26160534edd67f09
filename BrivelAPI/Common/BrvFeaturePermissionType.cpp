/*
 * Maps each permission case to its capitalised raw text; a value outside the cases gives an empty
 * string.
 */
#include "BrivelAPI/Common/BrvFeaturePermissionType.h"

const char* BrvFeaturePermissionType::rawText(Value value)
{
    switch (value) {
    case update:
        return "Update";
    case read:
        return "Read";
    case create:
        return "Create";
    case deletePermission:
        return "Delete";
    }
    return "";
}
