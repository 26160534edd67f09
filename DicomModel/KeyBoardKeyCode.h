#pragma once

#include "DicomModel/RawValueEnum.h"

#include <Qt>

// Ten keys the family's views react to, stored under the other desktop platform's virtual key codes;
// qtKey() is the key as Qt reports it here.
class KeyBoardKeyCode : public RawValueEnum<KeyBoardKeyCode> {
    Q_GADGET
public:
    enum Value : qint64 {
        letterA = 0,
        letterD = 2,
        backspace = 51,
        escape = 53,
        deleteKey = 117,
        keyboardSpacebar = 49,
        keyboardRightArrow = 124,
        keyboardLeftArrow = 123,
        keyboardDownArrow = 125,
        keyboardUpArrow = 126,
    };
    Q_ENUM(Value)

    constexpr KeyBoardKeyCode(Value value) : RawValueEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(rawValue()); }

    Qt::Key qtKey() const;
    static std::optional<KeyBoardKeyCode> fromQtKey(int key);
};
