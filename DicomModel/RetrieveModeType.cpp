#include "DicomModel/RetrieveModeType.h"

QString RetrieveModeType::title() const
{
    switch (value()) {
    case cmove:
        return QStringLiteral("CMOVE");
    case cget:
        return QStringLiteral("CGET");
    case wado:
        return QStringLiteral("WADO");
    }
    return {};
}

const QList<RetrieveModeType>& RetrieveModeType::allCases()
{
    static const QList<RetrieveModeType> cases{cmove, cget, wado};
    return cases;
}
