/*
 * Gives the key text of each tag case as eight upper-case hexadecimal digits, group then element,
 * in the form DICOM JSON uses for attribute keys. Callers such as the QIDO include lists use these
 * texts verbatim as request parameters.
 */
#include "BrivelAPI/api/DicomWeb/BrvDicomTag.h"

const char* BrvDicomTag::rawText(Value value)
{
    // The switch names every enumerator and has no default, so a compiler can warn when a case is
    // added without a text.
    switch (value) {
    case patientName:
        return "00100010";
    case patientSex:
        return "00100040";
    case patientID:
        return "00100020";
    case patientBirthDate:
        return "00100030";
    case numberofStudyRelatedInstances:
        return "00201208";
    case numberOfSeriesRelatedInstances:
        return "00201209";
    case studyDescription:
        return "00081030";
    case studyInstanceUID:
        return "0020000D";
    case seriesInstanceUID:
        return "0020000E";
    case seriesNumber:
        return "00200011";
    case requestAttributesSequence:
        return "00400275";
    case requestedProcedureCodeSequence:
        return "00321064";
    case performedProcedureStepStartDate:
        return "00400244";
    case sopInstanceUID:
        return "00080018";
    case studyDate:
        return "00080020";
    case seriesDate:
        return "00080021";
    case modality:
        return "00080060";
    case studyTime:
        return "00080030";
    case accessionNumber:
        return "00080050";
    case referringPhysicianName:
        return "00080090";
    case specificCharacterSet:
        return "00080005";
    case seriesDescription:
        return "0008103E";
    }
    // Only a value outside the listed cases, such as one cast from an out-of-range integer,
    // reaches this fallback.
    return "";
}
