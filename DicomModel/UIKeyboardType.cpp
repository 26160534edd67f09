/*
 * Lists the twelve keyboard types in declaration order, raw values 0 to 11, built once on first
 * call and shared by reference.
 */
#include "DicomModel/UIKeyboardType.h"

const QList<UIKeyboardType>& UIKeyboardType::allCases()
{
    static const QList<UIKeyboardType> cases{defaultKeyboard, asciiCapable, numbersAndPunctuation, URL,
                                             numberPad,       phonePad,     namePhonePad,          emailAddress,
                                             decimalPad,      twitter,      webSearch,             asciiCapableNumberPad};
    return cases;
}
