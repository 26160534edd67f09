/*
 * Looks up a reply header by name without regard to case, giving the first match or none.
 */
#include "BrivelAPI/Common/BrvHttpResponse.h"

std::optional<QByteArray> BrvHttpResponse::header(const QByteArray& name) const
{
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}
