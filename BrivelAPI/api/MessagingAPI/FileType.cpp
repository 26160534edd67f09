/*
 * Gives each stored-file kind the exact text the service uses for it. The switch has one case for
 * each of the twelve enumerators.
 */
#include "BrivelAPI/api/MessagingAPI/FileType.h"

const char* FileType::rawText(Value value)
{
    switch (value) {
    case dicomFile:
        return "DicomFile";
    case metadata:
        return "Metadata";
    case tempFile:
        return "TempFile";
    case userAvatar:
        return "UserAvatar";
    case caseDicom:
        return "CaseDicom";
    case caseThubmnail:
        return "CaseThubmnail";
    case institutionLogo:
        return "InstitutionLogo";
    case bugReport:
        return "BugReport";
    case dicomZip:
        return "DicomZip";
    case patientSharedStudy:
        return "PatientSharedStudy";
    case studyBookmark:
        return "StudyBookmark";
    case medicalReport:
        return "MedicalReport";
    }
    // Reached only for a value that none of the twelve cases names, for instance an out-of-range
    // integer cast to Value.
    return "";
}
