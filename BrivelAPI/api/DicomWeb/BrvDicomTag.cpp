#include "BrivelAPI/api/DicomWeb/BrvDicomTag.h"

const QStringList& BrvDicomTag::rawValues()
{
    static const QStringList texts{
        QStringLiteral("00100010"),   // patientName
        QStringLiteral("00100040"),   // patientSex
        QStringLiteral("00100020"),   // patientID
        QStringLiteral("00100030"),   // patientBirthDate
        QStringLiteral("00201208"),   // numberofStudyRelatedInstances
        QStringLiteral("00201209"),   // numberOfSeriesRelatedInstances
        QStringLiteral("00081030"),   // studyDescription
        QStringLiteral("0020000D"),   // studyInstanceUID
        QStringLiteral("0020000E"),   // seriesInstanceUID
        QStringLiteral("00200011"),   // seriesNumber
        QStringLiteral("00400275"),   // requestAttributesSequence
        QStringLiteral("00321064"),   // requestedProcedureCodeSequence
        QStringLiteral("00400244"),   // performedProcedureStepStartDate
        QStringLiteral("00080018"),   // sopInstanceUID
        QStringLiteral("00080020"),   // studyDate
        QStringLiteral("00080021"),   // seriesDate
        QStringLiteral("00080060"),   // modality
        QStringLiteral("00080030"),   // studyTime
        QStringLiteral("00080050"),   // accessionNumber
        QStringLiteral("00080090"),   // referringPhysicianName
        QStringLiteral("00080005"),   // specificCharacterSet
        QStringLiteral("0008103E"),   // seriesDescription
    };
    return texts;
}
