#pragma once

#include <QString>

// The disk space a regular file takes (its allocated blocks, not its length); 0 for anything else,
// a link included, and for a file whose size cannot be read.
qint64 allocatedSize(const QString& path);
