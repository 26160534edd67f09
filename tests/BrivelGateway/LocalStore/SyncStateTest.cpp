#include "BrivelGateway/LocalStore/SyncState.h"

#include <gtest/gtest.h>

TEST(SyncStateTest, ChildrenAggregateToOneState)
{
    using S = SyncState;
    const std::optional<qint64> none;
    const struct {
        const char* name;
        QList<std::optional<qint64>> children;
        SyncState expected;
    } cases[] = {
        {"no children", {}, S::notSynced},
        {"all synced", {1, 1}, S::synced},
        {"synced and failed", {1, 2}, S::failed},
        {"in progress wins over failed", {3, 2}, S::inProgress},
        {"synced and missing", {1, none}, S::notSynced},
        {"unknown numbers count as not synced", {1, 7}, S::notSynced},
        {"one failed", {2}, S::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncStates::aggregate(c.children), c.expected);
    }
}
