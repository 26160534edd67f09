#pragma once

#include "DomainLogic/DicomRecords/DicomRecord.h"

#include <QString>

#include <optional>

// One image as an application of the family stores it.
class DicomImageProtocol : public DicomRecord {
public:
    virtual std::optional<QString> fileName() const = 0;   // its name, or its path relative to a folder
};
