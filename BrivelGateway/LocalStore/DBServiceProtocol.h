#pragma once

#include "BrivelGateway/LocalStore/ImportedFileRecord.h"
#include "KorUtils/Files/NativePath.h"

#include <QString>

// Imports one DICOM file into the local store. Blocking; safe from several threads at once.
class DBServiceProtocol {
public:
    // copy: the stored file is a copy of its own. handOver: the caller removes the source right
    // after the import (a received file), so the stored file may share its data instead of copying;
    // such files come in streams, and each may wait a moment to share its commit with the next.
    enum class SourceUse { copy, handOver };

    virtual ~DBServiceProtocol() = default;
    // Throws GatewayImportError. The source file itself is never changed or removed. Its path is taken
    // as the file system holds it: a name that is no UTF-8 is imported like any other.
    virtual ImportedFileRecord importFile(const NativePath& path, SourceUse use = SourceUse::copy) = 0;
    // Moves a file whose import refused the file itself into the store's private folder of failed
    // files, where nothing tries it again; returns where it now lies. Throws GatewayImportError
    // (moveToLocalDirectoryFailed), the file staying where it was.
    virtual QString keepFailedFile(const QString& path) = 0;
};
