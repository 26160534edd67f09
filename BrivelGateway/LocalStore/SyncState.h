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

// Whether a parent's stored value must be rewritten to hold aggregate. A missing value stays
// missing while the aggregate is notSynced.
bool differs(const std::optional<qint64>& stored, SyncState aggregate);

// A stored value as the rule reads it: no value, and any value other than 1, 2 or 3, is notSynced.
SyncState fromStored(const std::optional<qint64>& value);

// A parent's state after one child went from before (none: the child is new) to after, found from
// the parent's state alone; none when only a count over the other children can tell. Spares a
// recount over every image of a large series when one image comes or changes.
std::optional<SyncState> folded(SyncState parent, std::optional<SyncState> before, SyncState after);

} // namespace SyncStates
