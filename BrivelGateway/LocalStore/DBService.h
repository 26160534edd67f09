#pragma once

#include "BrivelGateway/LocalStore/DBServiceProtocol.h"

class DicomDB;
class LocalStorageArea;

// Imports through a private temporary copy: parse, move into the database's storage area, record.
class DBService final : public DBServiceProtocol {
public:
    explicit DBService(DicomDB& database);   // in the gateway, the application object's DicomDB
    ImportedFileRecord importFile(const QString& path, SourceUse use = SourceUse::copy) override;
    QString keepFailedFile(const QString& path) override;

private:
    DicomDB& m_database;
    LocalStorageArea& m_storage;
};
