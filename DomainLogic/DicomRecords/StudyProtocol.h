#pragma once

#include "DomainLogic/DicomRecords/DicomImageProtocol.h"
#include "DomainLogic/DicomRecords/PatientProtocol.h"

#include <QList>

#include <memory>

// One study as an application of the family stores it.
class StudyProtocol : public DicomRecord {
public:
    virtual std::optional<QString> name() const = 0;
    virtual std::optional<QString> studyUID() const = 0;
    virtual std::optional<QString> studyName() const = 0;
    virtual std::shared_ptr<const PatientProtocol> patient() const = 0;
    // One inner list per series.
    virtual QList<QList<std::shared_ptr<const DicomImageProtocol>>> seriesImages() const = 0;
};
