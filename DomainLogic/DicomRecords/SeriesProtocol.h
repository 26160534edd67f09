#pragma once

#include "DomainLogic/DicomRecords/StudyProtocol.h"

// One series as an application of the family stores it.
class SeriesProtocol : public DicomRecord {
public:
    virtual std::optional<QString> name() const = 0;
    virtual std::optional<QString> seriesUID() const = 0;
    // The series' records in order, which the store may hand over of mixed kinds.
    virtual std::optional<QList<std::shared_ptr<const DicomRecord>>> images() const = 0;
    virtual std::shared_ptr<const StudyProtocol> study() const = 0;
};
