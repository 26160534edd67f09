/*
 * Maps the ten stored key codes to Qt keys and back. fromQtKey walks allCases() and asks each
 * case's qtKey(), so the switch below is the single table for both directions, and a case added
 * there is found by the reverse lookup with no further change.
 */
#include "DicomModel/KeyBoardKeyCode.h"

Qt::Key KeyBoardKeyCode::qtKey() const
{
    switch (value()) {
    case letterA: return Qt::Key_A;
    case letterD: return Qt::Key_D;
    case backspace: return Qt::Key_Backspace;
    case escape: return Qt::Key_Escape;
    case deleteKey: return Qt::Key_Delete;
    case keyboardSpacebar: return Qt::Key_Space;
    case keyboardRightArrow: return Qt::Key_Right;
    case keyboardLeftArrow: return Qt::Key_Left;
    case keyboardDownArrow: return Qt::Key_Down;
    case keyboardUpArrow: return Qt::Key_Up;
    }
    // Reached only if the raw value names none of the ten cases; Qt::Key_unknown then matches no
    // real key.
    return Qt::Key_unknown;
}

// Linear search over the ten cases, e.g. Qt::Key_Left gives keyboardLeftArrow (raw 123); a key
// none of them reports gives none.
std::optional<KeyBoardKeyCode> KeyBoardKeyCode::fromQtKey(int key)
{
    for (const KeyBoardKeyCode& code : allCases()) {
        if (code.qtKey() == key)
            return code;
    }
    return std::nullopt;
}
