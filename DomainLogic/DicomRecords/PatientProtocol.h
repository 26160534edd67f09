#pragma once

#include "DomainLogic/DicomRecords/DicomRecord.h"

#include <QString>

#include <optional>

// A patient as an application of the family stores it.
class PatientProtocol : public DicomRecord {
public:
    virtual QString name() const = 0;
    virtual std::optional<qint64> age() const = 0;   // in whole years
    virtual std::optional<QString> patientId() const = 0;

    std::optional<QString> patientAgeString() const;   // "37Y"
    QString titleInfo() const;                         // "N (P1, 37Y)", "N (P1)", "N (37Y)", "N ()"
    QString titleInfoShort() const;                    // "N (P1)", or "N" without an identifier
};
