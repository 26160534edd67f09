// Recording the stored files again when the database was made anew.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/DicomElementValues.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "KorDCMCore/DicomFile.h"

qint64 DicomDB::recordStoredFiles()
{
    qint64 recorded = 0;
    for (const QString& path : m_storage.storedFiles()) {
        // What is not DICOM was never recorded; it stays where it is.
        const std::optional<DicomFile> file = DicomFile::open(path);
        if (file && storeDicomElements(DicomElementValues::parsedDicomFile(*file)))
            ++recorded;
    }
    return recorded;
}
