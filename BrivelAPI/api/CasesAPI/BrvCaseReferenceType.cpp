/*
 * Gives each reference kind its text, the case name with a capital first letter, e.g. website to
 * "Website".
 */
#include "BrivelAPI/api/CasesAPI/BrvCaseReferenceType.h"

const char* BrvCaseReferenceType::rawText(Value value)
{
    switch (value) {
    case book:
        return "Book";
    case journal:
        return "Journal";
    case website:
        return "Website";
    }
    return "";
}
