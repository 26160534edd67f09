#include "DomainLogic/KorNotificationNames.h"

const char* KorNotificationNames::rawText(Value value)
{
    switch (value) {
    case importFinished: return "ImportFinished";
    case servicesDidChanged: return "DCMNetServicesDidChange";
    }
    return "";
}

const QList<KorNotificationNames>& KorNotificationNames::allCases()
{
    static const QList<KorNotificationNames> cases{importFinished, servicesDidChanged};
    return cases;
}
