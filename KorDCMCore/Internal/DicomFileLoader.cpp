/*
 * Checks the path with Qt before DCMTK sees it, so a missing, unreadable or empty file gets its
 * own code. It then loads the file with DCMTK and sorts any failure by whether a meta header or a
 * SOP identity was read.
 */
#include "KorDCMCore/Internal/DicomFileLoader.h"

#include "KorDCMCore/DicomToolkitLog.h"
#include "KorDCMCore/Internal/DcmtkCheck.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcmetinf.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool hasMetaHeader(DcmFileFormat& file)
{
    return file.getMetaInfo()->tagExistsWithValue(DCM_TransferSyntaxUID);
}

bool hasSopIdentity(DcmFileFormat& file)
{
    DcmDataset& dataset = *file.getDataset();
    return dataset.tagExistsWithValue(DCM_SOPClassUID) && dataset.tagExistsWithValue(DCM_SOPInstanceUID);
}

} // namespace

void loadDicomFile(const QString& path, DcmFileFormat& file)
{
    // Existence is tested before readability, so a missing path is fileNotFound and a folder at
    // the path is fileNotReadable.
    const QFileInfo info(path);
    if (!info.exists())
        throw DicomFileError(DicomFileValidationCode::fileNotFound);
    QFile probe(path);
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly))
        throw DicomFileError(DicomFileValidationCode::fileNotReadable, probe.errorString());
    if (probe.size() == 0)
        throw DicomFileError(DicomFileValidationCode::emptyFile);
    // The probe only tests the file; it is closed before DCMTK opens the file on its own.
    probe.close();

    DicomToolkitLog::setUp();

    const OFCondition loaded = file.loadFile(OFFilename(QFile::encodeName(path).constData()));
    // Checked even when loading failed: what was parsed before the failure tells a cut-off file
    // from one that never was DICOM.
    const bool meta = hasMetaHeader(file);
    const bool identity = hasSopIdentity(file);
    // A file that began as DICOM and then stops was cut off; anything else was never DICOM.
    const bool endedEarly = loaded == EC_StreamNotifyClient || loaded == EC_EndOfStream || loaded == EC_InvalidStream;
    // For example, a file with a meta header that ends inside an element is truncated, while the
    // same ending with no header and no UIDs is notDicom.
    throwIfBad(loaded, (meta || identity) && endedEarly ? DicomFileValidationCode::truncated
                                                         : DicomFileValidationCode::notDicom);
    if (!meta && !identity)
        throw DicomFileError(DicomFileValidationCode::missingIdentity);
}
