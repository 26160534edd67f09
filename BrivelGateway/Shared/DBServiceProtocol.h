#pragma once

#include "BrivelGateway/Shared/ImportedFileRecord.h"

#include <QString>

// Imports one DICOM file into the local store. Blocking; safe from several threads at once.
class DBServiceProtocol {
public:
    virtual ~DBServiceProtocol() = default;
    // Throws GatewayImportError. The source file itself is never changed or removed.
    virtual ImportedFileRecord importFile(const QString& path) = 0;
};
