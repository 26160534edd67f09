#pragma once

#include "KorUtils/RawTextEnum.h"

// The DICOM attributes the library names, each as its tag in eight upper-case hexadecimal digits,
// group then element, exactly as DICOM JSON writes its keys.
class BrvDicomTag : public RawTextEnum<BrvDicomTag> {
    Q_GADGET
public:
    enum Value {
        patientName,
        patientSex,
        patientID,
        patientBirthDate,
        numberofStudyRelatedInstances,
        numberOfSeriesRelatedInstances,
        studyDescription,
        studyInstanceUID,
        seriesInstanceUID,
        seriesNumber,
        requestAttributesSequence,
        requestedProcedureCodeSequence,
        performedProcedureStepStartDate,
        sopInstanceUID,
        studyDate,
        seriesDate,
        modality,
        studyTime,
        accessionNumber,
        referringPhysicianName,
        specificCharacterSet,
        seriesDescription,
    };
    Q_ENUM(Value)

    constexpr BrvDicomTag(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
