#include "BrivelAPI/Common/BrvOrderByType.h"

const QList<BrvOrderByType>& BrvOrderByType::allCases()
{
    static const QList<BrvOrderByType> all{ascending, descending};
    return all;
}

const char* BrvOrderByType::rawText(Value value)
{
    switch (value) {
    case ascending:
        return "ASC";
    case descending:
        return "DESC";
    }
    return "";
}
