#pragma once

#include "KorUtils/Files/NativePath.h"

#include <QByteArray>

#include <cstdlib>
#include <memory>
#include <optional>

// The absolute path with every link, "." and ".." resolved, as the file system names it; none when that
// cannot be done (nothing there, a link to nothing, no right to look). Unlike QFileInfo's, it keeps bytes
// that are no UTF-8, so two such names never come out as one.
[[nodiscard]] inline std::optional<QByteArray> canonicalPath(const NativePath& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.constData(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return QByteArray(resolved.get());
}
