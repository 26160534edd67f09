#pragma once

#include <QtGlobal>

// The disk space the stored files take and the space left on their volume, both never negative.
struct ReceivedStorageUsage {
    qint64 usedBytes = 0;
    qint64 availableBytes = 0;
    bool operator==(const ReceivedStorageUsage&) const = default;
};
