#include "BrivelAPI/Common/BrvOrderByType.h"

const QStringList& BrvOrderByType::rawValues()
{
    static const QStringList texts{
        QStringLiteral("ASC"),
        QStringLiteral("DESC"),
    };
    return texts;
}
