/*
 * Checks that PersonNameText::display turns each caret between DICOM name components into a space.
 */
#include "KorUtils/Formatting/PersonNameText.h"

#include <gtest/gtest.h>

TEST(PersonNameTextTest, ComponentsAreApartBySpaces)
{
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"DOE^JANE", "DOE JANE"},
        {"Doe^Jane^Marie^Dr^", "Doe Jane Marie Dr "},
        {"DOE", "DOE"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PersonNameText::display(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;
}
