// Recording the stored files again when the database was made anew.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/DicomElementValues.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "KorDCMCore/DicomFile.h"

qint64 DicomDB::recordStoredFiles()
{
    // A few hundred files to a commit: a large storage folder is recorded in a fraction of the time.
    constexpr qsizetype groupSize = 500;
    qint64 recorded = 0;
    QList<ParsedDicomFile> group;
    const auto recordGroup = [&] {
        const QList<RecordedFile> results = storeDicomElements(group);
        group.clear();
        for (const RecordedFile& file : results) {
            if (file.failure)
                throw *file.failure;
            recorded += file.record ? 1 : 0;
        }
    };
    for (const QString& path : m_storage.storedFiles()) {
        // What is not DICOM was never recorded; it stays where it is.
        if (const std::optional<DicomFile> file = DicomFile::open(path))
            group << DicomElementValues::parsedDicomFile(*file);
        if (group.size() == groupSize)
            recordGroup();
    }
    recordGroup();
    return recorded;
}
