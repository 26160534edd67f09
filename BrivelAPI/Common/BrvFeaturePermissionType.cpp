#include "BrivelAPI/Common/BrvFeaturePermissionType.h"

const QList<BrvFeaturePermissionType>& BrvFeaturePermissionType::allCases()
{
    static const QList<BrvFeaturePermissionType> all{update, read, create, deletePermission};
    return all;
}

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
