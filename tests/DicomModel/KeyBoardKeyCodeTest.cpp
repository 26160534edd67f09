/*
 * Checks key codes against raw values and Qt keys, the keyboard types' raw values, and the shared
 * gray colors.
 */
#include "DicomModel/KeyBoardKeyCode.h"
#include "DicomModel/SystemGrays.h"
#include "DicomModel/UIKeyboardType.h"

#include <gtest/gtest.h>

TEST(KeyBoardKeyCodeTest, KeyCodesKeyboardTypesAndGreys)
{
    EXPECT_EQ(KeyBoardKeyCode::fromRawValue(1), std::nullopt);
    EXPECT_EQ(KeyBoardKeyCode::fromRawValue(51), KeyBoardKeyCode::backspace);
    EXPECT_EQ(KeyBoardKeyCode::fromRawValue(117), KeyBoardKeyCode::deleteKey);
    // Every key code round trips through its Qt key; Z has no key code.
    for (const KeyBoardKeyCode& code : KeyBoardKeyCode::allCases())
        EXPECT_EQ(KeyBoardKeyCode::fromQtKey(code.qtKey()), code);
    EXPECT_EQ(KeyBoardKeyCode::fromQtKey(Qt::Key_Z), std::nullopt);

    for (const UIKeyboardType& type : UIKeyboardType::allCases())
        EXPECT_EQ(UIKeyboardType::fromRawValue(type.rawValue()), type);
    EXPECT_EQ(UIKeyboardType::fromRawValue(12), std::nullopt);
    EXPECT_EQ(UIKeyboardType::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(UIKeyboardType::fromRawValue(3), UIKeyboardType::URL);

    // Both calls return the same object, not a fresh copy.
    EXPECT_EQ(&SystemGrays::systemGray4(), &SystemGrays::systemGray4());
    // The tolerance is one step of QColor's 16-bit channel.
    EXPECT_NEAR(SystemGrays::systemGray4().redF(), 0.4, 1.0 / 65535);
    EXPECT_EQ(SystemGrays::systemGray6().alphaF(), 1.0f);
}
