#pragma once

#include "BrivelGateway/LocalStore/DBServiceProtocol.h"

class DicomDB;
class LocalStorageArea;

// Imports through a private temporary copy: parse, move into the database's storage area, record.
class DBService final : public DBServiceProtocol {
public:
    explicit DBService(DicomDB& database);   // in the gateway, the application object's DicomDB
    ImportedFileRecord importFile(const NativePath& path, SourceUse use = SourceUse::copy) override;
    QString keepFailedFile(const QString& path) override;

private:
    ImportedFileRecord importInto(const NativePath& path, SourceUse use);
    // Whether the storage folder's file system has no room left for a file of that size.
    bool isStorageFull(qint64 fileSize) const;
    DicomDB& m_database;
    LocalStorageArea& m_storage;
};
