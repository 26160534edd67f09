#pragma once

#include <QList>

#include <optional>

// The upload state of an image, and of a series or study derived from its children.
enum class SyncState : qint16 { notSynced = 0, synced = 1, failed = 2, inProgress = 3 };

namespace SyncStates {

// Waiting for upload: no value, notSynced, failed or inProgress.
inline constexpr const char* pendingCondition = "(syncState IS NULL OR syncState IN (0, 2, 3))";

// One state for a parent from its children's stored values: all synced gives synced, else any in
// progress gives inProgress, else any failed gives failed, else notSynced. No children: notSynced.
SyncState aggregate(const QList<std::optional<qint64>>& children);
// The same rule from counts of children: all, synced, in progress and failed.
SyncState aggregate(qint64 children, qint64 synced, qint64 inProgress, qint64 failed);

} // namespace SyncStates
