#pragma once

#include "KorUtils/RawTextEnum.h"

// Media types, each as its text.
class BrvMimeType : public RawTextEnum<BrvMimeType> {
    Q_GADGET
public:
    enum Value { png, pdf, csv, jpeg, json, dicom, zip, dicomJson };
    Q_ENUM(Value)

    constexpr BrvMimeType(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
