/*
 * Checks MemoryHelper's allocation limit, with and without a known amount available, and toArray's
 * copying of raw values into a list.
 */
#include "KorUtils/Memory/MemoryHelper.h"

#include <gtest/gtest.h>

TEST(MemoryHelperTest, SeventyPercentOfWhatIsAvailableMayBeAllocated)
{
    EXPECT_TRUE(MemoryHelper::canAllocateMemory(qint64(1) << 50));   // unknown: anything goes
    EXPECT_TRUE(MemoryHelper::canAllocateMemory(699, 1000));
    // 699 of 1000 passes and 700 fails, so a request must stay strictly below seventy percent.
    EXPECT_FALSE(MemoryHelper::canAllocateMemory(700, 1000));
}

TEST(MemoryHelperTest, RawMemoryIsCopiedIntoAList)
{
    const float values[] = {1.5f, -2.0f, 3.25f};
    EXPECT_EQ(toArray<float>(values, 3), (QList<float>{1.5f, -2.0f, 3.25f}));
    EXPECT_TRUE(toArray<float>(nullptr, 0).isEmpty());
}
