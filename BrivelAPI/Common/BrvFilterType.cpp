#include "BrivelAPI/Common/BrvFilterType.h"

const QList<BrvFilterType>& BrvFilterType::allCases()
{
    static const QList<BrvFilterType> all{
        contains, lessThanOrEqul, equal, greaterThan, greaterThanOrEqual, notEqual, lessThan
    };
    return all;
}

const char* BrvFilterType::rawText(Value value)
{
    switch (value) {
    case contains:
        return "Contains";
    case lessThanOrEqul:
        return "LessThanOrEqual";
    case equal:
        return "Equal";
    case greaterThan:
        return "GreaterThan";
    case greaterThanOrEqual:
        return "GreaterThanOrEqual";
    case notEqual:
        return "NotEqual";
    case lessThan:
        return "LessThan";
    }
    return "";
}
