#pragma once

#include "KorUtils/Files/NativePath.h"

// Copying a file by its native path, whatever bytes its name holds.
namespace FileCopy {

// Copies the regular file at source to a new file at target (0600; an existing target is an error). Returns
// 0, or the errno of the failure, with nothing left at target. A source that is no regular file (a pipe,
// a device) is not read: EINVAL.
[[nodiscard]] int toNewFile(const NativePath& source, const NativePath& target);

} // namespace FileCopy
