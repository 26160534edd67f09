#include "BrivelAPI/Common/BrvFilterType.h"

const QStringList& BrvFilterType::rawValues()
{
    static const QStringList texts{
        QStringLiteral("Contains"),
        QStringLiteral("LessThanOrEqual"),
        QStringLiteral("Equal"),
        QStringLiteral("GreaterThan"),
        QStringLiteral("GreaterThanOrEqual"),
        QStringLiteral("NotEqual"),
        QStringLiteral("LessThan"),
    };
    return texts;
}
