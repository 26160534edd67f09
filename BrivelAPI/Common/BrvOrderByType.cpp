/*
 * Maps sort direction to ASC or DESC; other values give empty text.
 */
#include "BrivelAPI/Common/BrvOrderByType.h"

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
