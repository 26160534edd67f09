/*
 * Tests SyncStates::aggregate, which turns the stored states of a parent's children into one state
 * for the parent. It also tests SyncStates::folded, which updates a parent's state from a single
 * child's change when it can. When it cannot, it returns nullopt and the children must be counted
 * again. One test checks folded against aggregate over every set of up to four children, so any
 * answer folded gives must equal a full recount.
 */
#include "BrivelGateway/LocalStore/SyncState.h"

#include <gtest/gtest.h>

TEST(SyncStateTest, ChildrenAggregateToOneState)
{
    using S = SyncState;
    // A child with no stored state; aggregate treats it as not synced.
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
    // Each case feeds the raw optional integers to aggregate and compares the single state it
    // gives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncStates::aggregate(c.children), c.expected);
    }
}

// Against the rule itself, over every set of up to four children: a folded state, when the fold
// gives one, is the state the children give once counted.
TEST(SyncStateTest, AFoldedStateIsTheCountedOne)
{
    using S = SyncState;
    const S states[] = {S::notSynced, S::synced, S::failed, S::inProgress};
    // Turns each state into its stored integer form, so folded is compared with aggregate run on
    // the same values the database would hold.
    const auto stored = [](const QList<S>& children) {
        QList<std::optional<qint64>> values;
        for (S child : children)
            values << qint64(child);
        return SyncStates::aggregate(values);
    };
    // Grows every sequence of the four states with lengths 0 to 4. Each round extends only the
    // sequences one shorter than the current size, giving 1 + 4 + 16 + 64 + 256 = 341 sets.
    QList<QList<S>> sets = {{}};
    for (int size = 1; size <= 4; ++size) {
        const QList<QList<S>> shorter = sets;
        for (const QList<S>& set : shorter) {
            if (set.size() == size - 1) {
                for (S state : states)
                    sets << set + QList<S>{state};
            }
        }
    }
    // Counts the folds that gave an answer. The final check keeps the test from passing when
    // folded always returns nullopt.
    int decided = 0;
    for (const QList<S>& children : sets) {
        const S parent = stored(children);
        for (S after : states) {
            // A child added.
            std::optional<S> folded = SyncStates::folded(parent, std::nullopt, after);
            if (folded) {
                ++decided;
                EXPECT_EQ(*folded, stored(children + QList<S>{after})) << "added " << int(after) << " to " << children.size();
            }
            // Each child changed in its turn.
            for (qsizetype i = 0; i < children.size(); ++i) {
                QList<S> changed = children;
                changed[i] = after;
                // Here before is the child's old state, and the recount compares against the set
                // with that one child replaced.
                folded = SyncStates::folded(parent, children[i], after);
                if (folded) {
                    ++decided;
                    EXPECT_EQ(*folded, stored(changed)) << int(children[i]) << " became " << int(after);
                }
            }
        }
    }
    EXPECT_GT(decided, 0);
}

TEST(SyncStateTest, AnImportsChangeIsFoldedWithoutACountWhereItCanBe)
{
    using S = SyncState;
    const struct {
        const char* name;
        S parent;
        std::optional<S> before;
        std::optional<S> expected;   // none: the children must be counted
    } cases[] = {
        {"a new image in a synced series", S::synced, std::nullopt, S::notSynced},
        {"a new image in a failed series", S::failed, std::nullopt, S::failed},
        {"a new image in a series being uploaded", S::inProgress, std::nullopt, S::inProgress},
        {"a new image in a new series", S::notSynced, std::nullopt, S::notSynced},
        {"an uploaded image received again", S::synced, S::synced, S::notSynced},
        {"an uploaded image of a failed series received again", S::failed, S::synced, S::failed},
        {"the image in progress received again", S::inProgress, S::inProgress, std::nullopt},
        {"a failed image received again", S::failed, S::failed, std::nullopt},
        {"a waiting image received again", S::notSynced, S::notSynced, S::notSynced},
        {"a stale synced state", S::synced, S::failed, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case ends with the child as notSynced, since an import leaves the received image
        // waiting for upload.
        EXPECT_EQ(SyncStates::folded(c.parent, c.before, S::notSynced), c.expected);
    }
}
