/*
 * Gives each association count its display title; a value outside the three cases gets empty text.
 */
#include "DicomModel/AssociationNumberType.h"

QString AssociationNumberType::title() const
{
    switch (value()) {
    case one:
        return QStringLiteral("single");
    case two:
        return QStringLiteral("2 associations");
    case four:
        return QStringLiteral("4 associations");
    }
    return {};
}
