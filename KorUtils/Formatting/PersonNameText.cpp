/*
 * Takes the name by value and swaps each caret in that copy.
 */
#include "KorUtils/Formatting/PersonNameText.h"

namespace PersonNameText {

QString display(QString dicomName)
{
    return dicomName.replace(QLatin1Char('^'), QLatin1Char(' '));
}

} // namespace PersonNameText
