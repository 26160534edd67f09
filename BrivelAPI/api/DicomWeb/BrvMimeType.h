#pragma once

#include "KorUtils/RawTextEnum.h"

// Media types, each as its text.
class BrvMimeType : public RawTextEnum<BrvMimeType> {
public:
    enum Value { png, pdf, csv, jpeg, json, dicom, zip, dicomJson };

    constexpr BrvMimeType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const QList<BrvMimeType>& allCases();
    static const char* rawText(Value value);
};
