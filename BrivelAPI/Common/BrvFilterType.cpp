/*
 * Maps each comparison case to the text that is sent on the wire.
 */
#include "BrivelAPI/Common/BrvFilterType.h"

const char* BrvFilterType::rawText(Value value)
{
    switch (value) {
    case contains:
        return "Contains";
    // The wire text is "LessThanOrEqual", spelled differently from the case name.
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
