#include "BrivelGateway/LocalStore/SyncState.h"

namespace SyncStates {

SyncState aggregate(qint64 children, qint64 synced, qint64 inProgress, qint64 failed)
{
    if (children == 0)
        return SyncState::notSynced;
    if (synced == children)
        return SyncState::synced;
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
        synced += child == qint64(SyncState::synced);
        inProgress += child == qint64(SyncState::inProgress);
        failed += child == qint64(SyncState::failed);
    }
    return aggregate(children.size(), synced, inProgress, failed);
}

} // namespace SyncStates
