/*
 * Display titles for the three retrieve modes; any other raw value gives an empty string.
 */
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
