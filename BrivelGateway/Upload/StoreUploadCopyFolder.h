#pragma once

#include <QString>

#include <optional>

class LocalStorageArea;

// The private folder (0700, inside the storage folder) where the uploads keep their JPEG-LS copies
// of stored files, from the conversion until the upload has ended. A process that dies leaves its
// copies there; the next run removes them. Only files this folder's conversions name are ever
// removed. Blocking: call on a worker; safe from several threads at once.
class StoreUploadCopyFolder {
public:
    explicit StoreUploadCopyFolder(LocalStorageArea& storage);

    // The folder, made private when missing. Throws PrivateFolderError.
    QString path() const;
    // A JPEG-LS lossless copy of the stored file in this folder, as DicomConverterWrapper makes it.
    std::optional<QString> convertToJPEGLossless(const QString& storedFile, std::optional<QString>* errorText) const;
    // Removes the copies left in the folder; returns how many. Call when no upload is under way.
    qint64 removeLeftoverCopies() const;

private:
    LocalStorageArea& m_storage;
};
