/*
 * Gives each of the ten feature cases the exact text it travels as. The switch names every case,
 * so a case added to the enum needs a line here.
 */
#include "BrivelAPI/api/UserAPI/BrvFeatureType.h"

const char* BrvFeatureType::rawText(Value value)
{
    switch (value) {
    case admin:
        return "Admin";
    case cases:
        return "Cases";
    case profile:
        return "My Profile";
    case rolesAndPermissions:
        return "Roles and Permissions";
    case users:
        return "Users";
    case notifications:
        return "Notifications";
    case reviewCases:
        return "Review Cases";
    case assignCases:
        return "Assign Cases";
    case brivelCloud:
        return "BrivelCloud";
    case bugReports:
        return "Bug Reports";
    }
    // Reached only for a value outside the ten cases.
    return "";
}
