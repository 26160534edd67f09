#include "KorUtils/MetaEnumCases.h"

#include <gtest/gtest.h>

namespace MetaEnumCasesTestCases {
Q_NAMESPACE

// Declared neither in numeric order nor without gaps, with a negative case and one past 16 bits.
enum class Code : qint64 { later = 10302, unknown = -1, first = 0, middle = 7 };
Q_ENUM_NS(Code)

} // namespace MetaEnumCasesTestCases

using MetaEnumCasesTestCases::Code;

TEST(MetaEnumCasesTest, EveryCaseIsListedOnceInDeclarationOrder)
{
    EXPECT_EQ(metaEnumCases<Code>(), (QList<Code>{Code::later, Code::unknown, Code::first, Code::middle}));
    EXPECT_EQ(&metaEnumCases<Code>(), &metaEnumCases<Code>());   // read once
}

#include "MetaEnumCasesTest.moc"
