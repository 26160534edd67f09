/*
 * Maps each notification value to its posted name.
 */
#include "DomainLogic/KorNotificationNames.h"

const char* KorNotificationNames::rawText(Value value)
{
    switch (value) {
    case importFinished: return "ImportFinished";
    case servicesDidChanged: return "DCMNetServicesDidChange";
    }
    // A value outside the enum yields an empty text.
    return "";
}
