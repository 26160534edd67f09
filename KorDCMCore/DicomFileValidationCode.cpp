/*
 * Lists every case of DicomFileValidationCode in one list, built on the first call and then shared
 * for the rest of the process.
 */
#include "KorDCMCore/DicomFileValidationCode.h"

const QList<DicomFileValidationCode>& DicomFileValidationCode::allCases()
{
    static const QList<DicomFileValidationCode> cases{fileNotFound, fileNotReadable, emptyFile,
                                                      notDicom,     truncated,       missingIdentity};
    return cases;
}
