/*
 * Derives a parent's upload state, for a series or study, from its children's states and reads and
 * compares the nullable integers those states are stored as. aggregate recounts all children,
 * while folded updates the parent from one child's change and returns none when only a recount
 * through aggregate can answer. Stored values use the enum's numbers, and a missing value reads as
 * notSynced in fromStored and differs.
 */
#include "BrivelGateway/LocalStore/SyncState.h"

namespace SyncStates {

SyncState aggregate(qint64 children, qint64 synced, qint64 inProgress, qint64 failed)
{
    // The order of checks sets the precedence. Empty comes first, so a parent without children is
    // notSynced rather than synced, even though 0 == 0.
    if (children == 0)
        return SyncState::notSynced;
    if (synced == children)
        return SyncState::synced;
    // In progress outranks failed. For example, children {synced, failed, inProgress} give
    // inProgress.
    if (inProgress > 0)
        return SyncState::inProgress;
    if (failed > 0)
        return SyncState::failed;
    return SyncState::notSynced;
}

SyncState aggregate(const QList<std::optional<qint64>>& children)
{
    qint64 synced = 0;
    qint64 inProgress = 0;
    qint64 failed = 0;
    for (const std::optional<qint64>& child : children) {
        // Comparing an empty optional with a value is false, so a missing child counts only toward
        // the size, the same as notSynced. For example, {1, null, 2} gives 1 synced and 1 failed
        // out of 3, which is failed.
        synced += child == qint64(SyncState::synced);
        inProgress += child == qint64(SyncState::inProgress);
        failed += child == qint64(SyncState::failed);
    }
    return aggregate(children.size(), synced, inProgress, failed);
}

bool differs(const std::optional<qint64>& stored, SyncState aggregate)
{
    // For example, stored null with notSynced gives false, stored 0 with notSynced gives false,
    // and stored 5 with notSynced gives true, since 5 != 0.
    return stored ? *stored != qint64(aggregate) : aggregate != SyncState::notSynced;
}

SyncState fromStored(const std::optional<qint64>& value)
{
    if (!value)
        return SyncState::notSynced;
    switch (*value) {
    case qint64(SyncState::synced):
        return SyncState::synced;
    case qint64(SyncState::failed):
        return SyncState::failed;
    case qint64(SyncState::inProgress):
        return SyncState::inProgress;
    default:
        return SyncState::notSynced;
    }
}

std::optional<SyncState> folded(SyncState parent, std::optional<SyncState> before, SyncState after)
{
    // A new child has no before value, so it never returns here.
    if (before == after)
        return parent;
    // What the parent's state says of the other children, those left once before is taken out.
    bool othersAllSynced = false;   // or there are none
    bool othersInProgress = false;
    bool othersFailed = false;
    switch (parent) {
    case SyncState::synced:   // every child synced, so before was too
        if (before && *before != SyncState::synced)
            return std::nullopt;   // the stored state is stale
        othersAllSynced = true;
        break;
    case SyncState::inProgress:
        if (before == SyncState::inProgress)
            return after == SyncState::inProgress ? std::optional(SyncState::inProgress) : std::nullopt;
        othersInProgress = true;
        break;
    case SyncState::failed:   // some failed, none in progress
        if (before == SyncState::inProgress)
            return std::nullopt;
        if (before == SyncState::failed) {
            if (after == SyncState::inProgress || after == SyncState::failed)
                return after;
            return std::nullopt;
        }
        othersFailed = true;
        break;
    case SyncState::notSynced:   // none in progress or failed; none at all, or some not synced
        if (before == SyncState::inProgress || before == SyncState::failed)
            return std::nullopt;
        // The changed child may have been the last one not synced, and the parent's state cannot
        // show whether it was.
        if (after == SyncState::synced && before != SyncState::synced)
            return std::nullopt;   // the others may all be synced
        break;
    }
    // For example, a failed parent whose child goes from synced to notSynced stays failed, through
    // othersFailed.
    if (after == SyncState::synced && othersAllSynced)
        return SyncState::synced;
    if (after == SyncState::inProgress || othersInProgress)
        return SyncState::inProgress;
    if (after == SyncState::failed || othersFailed)
        return SyncState::failed;
    return SyncState::notSynced;
}

} // namespace SyncStates
