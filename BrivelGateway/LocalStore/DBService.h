#pragma once

#include "BrivelGateway/LocalStore/DBServiceProtocol.h"

class DicomDB;

// Imports through a private temporary copy: parse, move into the storage folder, record.
class DBService final : public DBServiceProtocol {
public:
    explicit DBService(DicomDB& database);   // DicomDB::shared() in the application
    ImportedFileRecord importFile(const QString& path, SourceUse use = SourceUse::copy) override;

private:
    DicomDB& m_database;
};
