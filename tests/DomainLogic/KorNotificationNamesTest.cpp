/*
 * Tests that notification names are found by their exact raw text, which may differ from the
 * case's own name, and that the lookup is case-sensitive.
 */
#include "DomainLogic/KorNotificationNames.h"

#include <gtest/gtest.h>

TEST(KorNotificationNamesTest, NamesAreMatchedByTheirTextExactly)
{
    EXPECT_EQ(KorNotificationNames::fromRawValue(QStringLiteral("DCMNetServicesDidChange")),
              KorNotificationNames::servicesDidChanged);
    EXPECT_EQ(KorNotificationNames(KorNotificationNames::importFinished).notification(), QStringLiteral("ImportFinished"));
    EXPECT_EQ(KorNotificationNames::fromRawValue(QStringLiteral("importFinished")), std::nullopt);
}
