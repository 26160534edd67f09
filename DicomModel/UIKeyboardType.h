#pragma once

#include "DicomModel/RawValueEnum.h"

// The keyboard types for text entry, under the names and numbers of the family's mobile applications.
class UIKeyboardType : public RawValueEnum<UIKeyboardType> {
    Q_GADGET
public:
    enum Value : qint64 {
        defaultKeyboard = 0,
        asciiCapable = 1,
        numbersAndPunctuation = 2,
        URL = 3,
        numberPad = 4,
        phonePad = 5,
        namePhonePad = 6,
        emailAddress = 7,
        decimalPad = 8,
        twitter = 9,
        webSearch = 10,
        asciiCapableNumberPad = 11,
    };
    Q_ENUM(Value)

    constexpr UIKeyboardType(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(rawValue()); }
};
