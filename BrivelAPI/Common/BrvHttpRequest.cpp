/*
 * Looks up a request header by name regardless of letter case, so "content-type" finds
 * "Content-Type".
 */
#include "BrivelAPI/Common/BrvHttpRequest.h"

std::optional<QString> BrvHttpRequest::header(const QString& name) const
{
    // A linear scan; when two names differ only in case, the first in the map's key order wins.
    for (auto entry = headers.constBegin(); entry != headers.constEnd(); ++entry) {
        if (entry.key().compare(name, Qt::CaseInsensitive) == 0)
            return entry.value();
    }
    return std::nullopt;
}
