#pragma once

#include "KorUtils/RawTextEnum.h"

// The kind of a stored file; each raw value is the case's name with a capital initial, spelled as
// the service spells it ("CaseThubmnail").
class FileType : public RawTextEnum<FileType> {
    Q_GADGET
public:
    enum Value {
        dicomFile,
        metadata,
        tempFile,
        userAvatar,
        caseDicom,
        caseThubmnail,
        institutionLogo,
        bugReport,
        dicomZip,
        patientSharedStudy,
        studyBookmark,
        medicalReport,
    };
    Q_ENUM(Value)

    constexpr FileType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
