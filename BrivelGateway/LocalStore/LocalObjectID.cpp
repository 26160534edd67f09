/*
 * Builds and parses local record ids: the scheme, the table, a slash, then a positive decimal key.
 */
#include "BrivelGateway/LocalStore/LocalObjectID.h"

namespace LocalObjectID {

QString make(const QString& table, qint64 key)
{
    return scheme + table + QLatin1Char('/') + QString::number(key);
}

bool looksLikeObjectID(const QString& id)
{
    return id.startsWith(scheme);
}

std::optional<qint64> key(const QString& id, const QString& table)
{
    const QString prefix = scheme + table + QLatin1Char('/');
    if (!id.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const QString digits = id.mid(prefix.size());
    const qint64 parsed = digits.toLongLong(&ok);
    // A key that parses but is not written the way make writes it, such as "007", fails the round
    // trip; zero and negative keys are refused too.
    if (!ok || parsed <= 0 || QString::number(parsed) != digits)
        return std::nullopt;
    return parsed;
}

} // namespace LocalObjectID
