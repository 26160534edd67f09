/*
 * Builds a patient's display texts from the three abstract accessors: an age text ending in "Y",
 * and titles that add the identifier and the age in parentheses when they are present.
 */
#include "DomainLogic/DicomRecords/PatientProtocol.h"

#include <QStringList>

std::optional<QString> PatientProtocol::patientAgeString() const
{
    const std::optional<qint64> years = age();
    if (!years)
        return std::nullopt;
    return QString::number(*years) + QLatin1Char('Y');
}

QString PatientProtocol::titleInfo() const
{
    QStringList parts;
    if (const std::optional<QString> id = patientId())
        parts << *id;
    if (const std::optional<QString> ageText = patientAgeString())
        parts << *ageText;
    // With neither identifier nor age, the parentheses stay and are empty: "N ()".
    return name() + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString PatientProtocol::titleInfoShort() const
{
    const std::optional<QString> id = patientId();
    return id ? name() + QStringLiteral(" (") + *id + QLatin1Char(')') : name();
}
