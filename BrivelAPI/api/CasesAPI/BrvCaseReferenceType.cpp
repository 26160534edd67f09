#include "BrivelAPI/api/CasesAPI/BrvCaseReferenceType.h"

const QList<BrvCaseReferenceType>& BrvCaseReferenceType::allCases()
{
    static const QList<BrvCaseReferenceType> all{book, journal, website};
    return all;
}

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
